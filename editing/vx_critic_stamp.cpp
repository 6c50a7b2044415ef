// The comment stamp of new changes and the wrapping of text as a change.
#include <cstdlib>
#include <cstring>

#include "editing/vx_critic.h"
#include "editing/vx_escape.hpp"
#include "editing/vx_expansion.h"

namespace
{
const char default_template[] = "%Y-%m-%d %H:%M:%S";

struct delimiters {
    const char *opener;
    const char *closer;
};

bool delimiters_of(int kind, delimiters *out)
{
    switch (kind) {
    case VX_CRITIC_ADDITION:
        *out = {"{++", "++}"};
        return true;
    case VX_CRITIC_DELETION:
        *out = {"{--", "--}"};
        return true;
    case VX_CRITIC_HIGHLIGHT:
        *out = {"{==", "==}"};
        return true;
    case VX_CRITIC_COMMENT:
        *out = {"{>>", "<<}"};
        return true;
    default:
        return false;
    }
}

// Appends the filled stamp as plain text of the comment it ends: a
// delimiter in it (a user name holding "<<}") would close that comment early
// or open another, so each gets a backslash, and an odd run of backslashes
// at its end gets one more, which the page shows as the one written, so
// that it does not escape the closer written after it.
void append_stamp(DString *s, const DString *stamp)
{
    const char *copied = stamp->text;
    const char *end = stamp->text + stamp->length;
    vx_critic_scanner state = {copied, copied};
    while (vx_critic_next_token(&state, end) != 0) {
        d_string_append_bytes(s, copied, static_cast<size_t>(state.token_start - copied));
        d_string_append_char(s, '\\');
        copied = state.token_start;
    }
    d_string_append_bytes(s, copied, static_cast<size_t>(end - copied));
    if (vexlo::escapes_next(s->text, s->length)) d_string_append_char(s, '\\');
}
} // namespace

void vx_set_critic_stamp_format(Vexlo *ctx, const char *format)
{
    if (!ctx) return;
    // Copied before the old one goes: the format may be the old one itself.
    char *copy = format ? strdup(format) : nullptr;
    free(ctx->stamp_template);
    ctx->stamp_template = copy;
}

void vx_critic_stamp_default(Vexlo *ctx)
{
    vx_set_critic_stamp_format(ctx, default_template);
}

void vx_critic_wrap(Vexlo *ctx, DString *s, int kind)
{
    delimiters d;
    if (!ctx || !s || !delimiters_of(kind, &d)) return;
    d_string_prepend(s, d.opener);
    d_string_append(s, d.closer);
    if (!ctx->stamp_template || ctx->stamp_template[0] == '\0') return;

    // The template is filled like an expansion text, so a stamp may hold
    // any placeholder, with the same bound on nested snippets.
    DString *stamp = d_string_new(ctx->stamp_template);
    if (!stamp) return;
    vx_fill_placeholders(ctx, stamp);
    if (kind == VX_CRITIC_COMMENT) {
        d_string_erase(s, s->length - 3, 3);
        if (s->length > 3) d_string_append(s, " - ");
    } else {
        d_string_append(s, "{>>");
    }
    append_stamp(s, stamp);
    d_string_append(s, "<<}");
    d_string_free(stamp, true);
}
