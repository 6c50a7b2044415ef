// Debug texts of the undo history: each entry's change as CriticMarkup, and
// the whole list, newest first.
#include "editing/vx_history.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Most bytes of an entry's markup shown per line before it is cut and "..." is added; the cut
// counts bytes, not characters.
constexpr size_t kDescribeWidth = 60;

// Builds the text before the patch from every diff except insertions, and the text after from
// every diff except deletions. Writes a substitution when both are non-empty, a deletion or
// insertion when one is, and nothing when both are empty. Example: equal "a", delete "b", insert
// "c" gives {~~ab~>ac~~}.
void append_critic(DString *out, const dmp_patch *patch)
{
    DString *old_text = d_string_new(nullptr), *new_text = d_string_new(nullptr);
    // On allocation failure nothing is appended.
    if (!old_text || !new_text) {
        d_string_free(old_text, true);
        d_string_free(new_text, true);
        return;
    }
    for (const dmp_diff *d = patch->diffs; d; d = d->next) {
        if (d->op != DMP_DIFF_INSERT) d_string_append(old_text, d->text);
        if (d->op != DMP_DIFF_DELETE) d_string_append(new_text, d->text);
    }
    if (old_text->length && new_text->length)
        d_string_append_format(out, "{~~%s~>%s~~}", old_text->text, new_text->text);
    else if (old_text->length)
        d_string_append_format(out, "{--%s--}", old_text->text);
    else if (new_text->length)
        d_string_append_format(out, "{++%s++}", new_text->text);
    d_string_free(old_text, true);
    d_string_free(new_text, true);
}

} // namespace

extern "C" {

// The returned text is newly allocated and freed by the caller; a NULL patch gives NULL.
char *vx_patch_to_critic(const dmp_patch *patch)
{
    if (!patch) return nullptr;
    DString *out = d_string_new(nullptr);
    if (!out) return nullptr;
    append_critic(out, patch);
    return d_string_free(out, false);
}

char *vx_history_entry_to_critic(const vx_history_entry *entry)
{
    if (!entry) return nullptr;
    DString *out = d_string_new(nullptr);
    if (!out) return nullptr;
    // The patches' markups are joined with no separator, in patch order.
    for (const dmp_patch *p = entry->patches; p; p = p->next)
        append_critic(out, p);
    return d_string_free(out, false);
}

char *vx_history_describe(Vexlo *ctx)
{
    if (!ctx) return nullptr;
    DString *out = d_string_new(nullptr);
    if (!out) return nullptr;
    // Starts at the last entry and follows previous, so the newest entry comes first. Each line
    // holds the current mark, the overlap mark, the cut markup, the kind in parentheses and the
    // clock in brackets.
    for (vx_history_entry *e = vx_history_last_entry(ctx->history_root); e; e = e->previous) {
        d_string_append(out, e == ctx->history_current ? "* " : "  ");
        // "X " marks an entry whose changed bytes a later entry without undo links changes again.
        d_string_append(out, vx_history_entry_overlapped(e) ? "X " : "\xE2\x80\xA2 ");
        char *critic = vx_history_entry_to_critic(e);
        if (critic) {
            size_t n = strlen(critic);
            d_string_append_bytes(out, critic, n > kDescribeWidth ? kDescribeWidth : n);
            if (n > kDescribeWidth) d_string_append(out, "...");
            free(critic);
        }
        d_string_append_format(out, " (%" PRIu64 ")", e->kind);
        d_string_append_format(out, "[%lu]\n", static_cast<unsigned long>(e->clock));
    }
    return d_string_free(out, false);
}

void vx_history_print(Vexlo *ctx)
{
    // Writes to stderr between dashed lines; prints nothing when there is no context or allocation
    // fails.
    char *text = vx_history_describe(ctx);
    if (!text) return;
    fprintf(stderr, "----\nstack:\n%s\n----\n", text);
    free(text);
}

} // extern "C"
