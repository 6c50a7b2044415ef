// Patch records and lists, making patches from a diff, and the compact
// storage form of the undo history.
#include "editing/dmp_internal.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dmp
{

namespace
{

// Bytes of leading context that compact keeps, and only for the first patch.
constexpr size_t kCompactContext = 15; // leading context kept by the storage form

} // namespace

// Copies the node's diffs into a vector along with its four offsets; node must not be null.
Patch patch_from_node(const dmp_patch *node)
{
    Patch patch;
    patch.diffs = diffs_from_list(node->diffs);
    patch.start1 = node->start1;
    patch.start2 = node->start2;
    patch.length1 = node->length1;
    patch.length2 = node->length2;
    return patch;
}

Patches patches_from_list(const dmp_patch *list)
{
    Patches patches;
    for (const dmp_patch *p = list; p; p = p->next)
        patches.push_back(patch_from_node(p));
    return patches;
}

// Returns a zeroed node with next null, or throws std::bad_alloc. If building the diff list fails,
// the node is freed first.
dmp_patch *node_from_patch(const Patch &patch)
{
    dmp_patch *node = static_cast<dmp_patch *>(calloc(1, sizeof(dmp_patch)));
    if (!node) throw std::bad_alloc();
    try {
        node->diffs = list_from_diffs(patch.diffs);
    } catch (...) {
        free(node);
        throw;
    }
    node->start1 = patch.start1;
    node->start2 = patch.start2;
    node->length1 = patch.length1;
    node->length2 = patch.length2;
    return node;
}

// On failure the nodes linked so far are freed and the exception rethrown; an empty vector gives
// nullptr.
dmp_patch *list_from_patches(const Patches &patches)
{
    dmp_patch *head = nullptr, **tail = &head;
    try {
        for (const Patch &p : patches) {
            *tail = node_from_patch(p);
            tail = &(*tail)->next;
        }
    } catch (...) {
        dmp_patch_list_free(head);
        throw;
    }
    return head;
}

// Adds up to margin bytes of text before start2, and after start2 + length1, as equalities at the
// patch's ends, then moves both starts back and grows both lengths. Example: "hello world", margin
// 4, start2 6, length1 5: prefix "llo ", no suffix, starts drop by 4, lengths grow by 4.
void add_context(Patch &patch, std::string_view text, const dmp_options &options)
{
    if (text.empty()) return;
    const size_t margin = static_cast<size_t>(std::max(options.patch_margin, 0));
    // Clamping keeps substr from throwing when the patch claims a place past the text.
    size_t start = std::min<size_t>(patch.start2, text.size());
    size_t prefix_from = start > margin ? start - margin : 0;
    std::string_view prefix = text.substr(prefix_from, start - prefix_from);
    size_t end = std::min<size_t>(start + patch.length1, text.size());
    std::string_view suffix = text.substr(end, margin);
    if (!prefix.empty())
        patch.diffs.insert(patch.diffs.begin(), {DMP_DIFF_EQUAL, std::string(prefix)});
    if (!suffix.empty()) patch.diffs.push_back({DMP_DIFF_EQUAL, std::string(suffix)});
    patch.start1 -= prefix.size();
    patch.start2 -= prefix.size();
    patch.length1 += prefix.size() + suffix.size();
    patch.length2 += prefix.size() + suffix.size();
}

// count1 and count2 track positions in the two texts. Changes separated by short equalities share
// a patch, and an equality of at least 2*margin bytes closes it. postpatch mirrors every change,
// so each patch's context and start come from the text that earlier patches leave.
Patches make_patches(std::string_view text1, const Diffs &diffs, const dmp_options &options)
{
    Patches patches;
    const size_t margin = static_cast<size_t>(std::max(options.patch_margin, 0));
    Patch patch;
    size_t count1 = 0, count2 = 0;
    // The text before the current patch, and that text with the patches so far applied.
    std::string prepatch(text1), postpatch(text1);
    for (size_t i = 0; i < diffs.size(); i++) {
        const Diff &d = diffs[i];
        const size_t n = d.text.size();
        // A patch's starts are set by its first change, never by an equality.
        if (patch.diffs.empty() && d.op != DMP_DIFF_EQUAL) {
            patch.start1 = count1;
            patch.start2 = count2;
        }
        if (d.op == DMP_DIFF_INSERT) {
            patch.diffs.push_back(d);
            patch.length2 += n;
            postpatch.insert(std::min(count2, postpatch.size()), d.text);
        } else if (d.op == DMP_DIFF_DELETE) {
            patch.length1 += n;
            patch.diffs.push_back(d);
            if (count2 <= postpatch.size()) postpatch.erase(count2, n);
        } else {
            // A short equality inside a patch joins it, unless it is the last diff, whose context
            // comes from add_context instead. With margin 4, an 8-byte equality both joins and
            // closes the patch.
            if (n <= 2 * margin && !patch.diffs.empty() && i + 1 != diffs.size()) {
                patch.diffs.push_back(d);
                patch.length1 += n;
                patch.length2 += n;
            }
            if (n >= 2 * margin && !patch.diffs.empty()) {
                add_context(patch, prepatch, options);
                patches.push_back(std::move(patch));
                patch = Patch();
                // Later patches are measured in the text with this one applied, which is why
                // count1 also restarts from count2.
                prepatch = postpatch;
                count1 = count2;
            }
        }
        if (d.op != DMP_DIFF_INSERT) count1 += n;
        if (d.op != DMP_DIFF_DELETE) count2 += n;
    }
    if (!patch.diffs.empty()) {
        add_context(patch, prepatch, options);
        patches.push_back(std::move(patch));
    }
    // Identical texts still give a list: one empty patch, which changes nothing.
    if (patches.empty()) patches.emplace_back();
    return patches;
}

// Splits one patch at every interior equality into patches holding only
// changes, each starting (in the text the ones before it leave) just after
// the equality it replaces. The leading equality keeps its last `keep` bytes
// as context.
static void compact_into(Patches &out, Patch &patch, size_t keep)
{
    Patch piece;
    // Advances over equalities and insertions but not deletions, so it is a position in the text
    // after the changes.
    uint64_t at = patch.start2;
    bool changes = false, split = false;
    // Before the first split the piece keeps the patch's own source offset.
    auto start_at = [&](uint64_t position) {
        piece.start2 = position;
        // After a split, each piece applies to the text earlier pieces leave, so both starts are
        // the same position.
        piece.start1 = split ? position : patch.start1 + (position - patch.start2);
    };
    auto emit = [&] {
        // Pieces without changes, such as context alone, are dropped.
        if (changes) out.push_back(std::move(piece));
        piece = Patch();
        changes = false;
    };
    for (size_t i = 0; i < patch.diffs.size(); i++) {
        Diff &d = patch.diffs[i];
        if (d.op == DMP_DIFF_EQUAL) {
            if (i == 0 && keep) {
                // Example: a 40-byte leading equality with keep 15 gives cut 25; the piece starts
                // 25 further on with a 15-byte equality.
                size_t cut = d.text.size() > keep ? d.text.size() - keep : 0;
                at += cut;
                start_at(at);
                d.text.erase(0, cut);
                piece.diffs.push_back(std::move(d));
                piece.length1 = piece.length2 = piece.diffs.back().text.size();
                at += piece.length2;
                continue;
            }
            // Empty equalities neither split nor move the position.
            if (d.text.empty()) continue;
            if (changes) split = true;
            emit();
            at += d.text.size();
            continue;
        }
        if (!changes && piece.diffs.empty()) start_at(at);
        changes = true;
        if (d.op == DMP_DIFF_DELETE) {
            // Deleted bytes are absent from the text after the changes, so only insertions advance
            // at.
            piece.length1 += d.text.size();
        } else {
            piece.length2 += d.text.size();
            at += d.text.size();
        }
        piece.diffs.push_back(std::move(d));
    }
    emit();
}

// Every equality except the first patch's leading context is removed, splitting patches into
// change-only pieces. Trailing context is always dropped.
void compact(Patches &patches)
{
    Patches out;
    for (size_t i = 0; i < patches.size(); i++)
        compact_into(out, patches[i], i == 0 ? kCompactContext : 0);
    patches = std::move(out);
}

} // namespace dmp

using namespace dmp;

namespace
{

// The new list is built before the old one is freed, so a throw leaves the patch's diffs intact.
void replace_diffs(dmp_patch *patch, const Diffs &diffs)
{
    dmp_diff *list = list_from_diffs(diffs);
    dmp_diff_list_free(patch->diffs);
    patch->diffs = list;
}

void print_patch(const dmp_patch *patch)
{
    fprintf(stderr, "\npatch %lu:%lu -> %lu:%lu\n", (unsigned long)patch->start1,
            (unsigned long)patch->length1, (unsigned long)patch->start2,
            (unsigned long)patch->length2);
    // Walks the source text: deletions and equalities advance at, insertions do not. Output goes
    // to stderr.
    unsigned long at = (unsigned long)patch->start1;
    for (const dmp_diff *d = patch->diffs; d; d = d->next) {
        const char *text = d->text ? d->text : "";
        unsigned long n = (unsigned long)strlen(text);
        if (d->op == DMP_DIFF_DELETE) {
            fprintf(stderr, "Delete '%s' at %lu\n", text, at);
            at += n;
        } else if (d->op == DMP_DIFF_INSERT) {
            fprintf(stderr, "Insert '%s' at %lu\n", text, at);
        } else {
            fprintf(stderr, "Equality %lu:%lu\n", at, n);
            at += n;
        }
    }
}

} // namespace

extern "C" {

// A zeroed node: no diffs, zero offsets and lengths, null next; nullptr on failure.
dmp_patch *dmp_patch_new(void)
{
    return static_cast<dmp_patch *>(calloc(1, sizeof(dmp_patch)));
}

// Copies only this node; the copy's next is null.
dmp_patch *dmp_patch_copy(const dmp_patch *patch)
{
    if (!patch) return nullptr;
    return guarded<dmp_patch *>(nullptr, [&] { return node_from_patch(patch_from_node(patch)); });
}

dmp_patch *dmp_patch_list_copy(const dmp_patch *list)
{
    return guarded<dmp_patch *>(nullptr,
                                [&] { return list_from_patches(patches_from_list(list)); });
}

void dmp_patch_list_free(dmp_patch *list)
{
    while (list) {
        dmp_patch *next = list->next;
        dmp_diff_list_free(list->diffs);
        free(list);
        list = next;
    }
}

dmp_diff *dmp_patch_last_diff(const dmp_patch *patch)
{
    if (!patch) return nullptr;
    dmp_diff *d = patch->diffs;
    while (d && d->next)
        d = d->next;
    return d;
}

// Links the caller's diffs in without copying, taking ownership. Offsets and lengths are not
// updated.
void dmp_patch_append_diffs(dmp_patch *patch, dmp_diff *diffs)
{
    if (!patch) return;
    dmp_diff *last = dmp_patch_last_diff(patch);
    if (last)
        last->next = diffs;
    else
        patch->diffs = diffs;
}

// Links the given chain before the patch's diffs, taking ownership; lengths are not updated.
void dmp_patch_prepend_diffs(dmp_patch *patch, dmp_diff *diffs)
{
    if (!patch || !diffs) return;
    dmp_diff *last = diffs;
    while (last->next)
        last = last->next;
    last->next = patch->diffs;
    patch->diffs = diffs;
}

void dmp_patch_append_diff_copy(dmp_patch *patch, const dmp_diff *diff)
{
    if (!patch || !diff) return;
    // If dmp_diff_new fails, null is appended, which leaves the patch unchanged.
    dmp_patch_append_diffs(patch, dmp_diff_new(diff->op, diff->text));
}

void dmp_patch_drop_first_diff(dmp_patch *patch)
{
    if (!patch || !patch->diffs) return;
    dmp_diff *first = patch->diffs;
    patch->diffs = first->next;
    // Unlinking first keeps the free from following into the rest of the list.
    first->next = nullptr;
    dmp_diff_list_free(first);
}

// Stops at the first failed copy, keeping those already made. Returns the head, which is new when
// list was null.
dmp_diff *dmp_diff_list_append_copies(dmp_diff *list, const dmp_diff *from)
{
    dmp_diff **tail = &list;
    while (*tail)
        tail = &(*tail)->next;
    for (const dmp_diff *d = from; d; d = d->next) {
        dmp_diff *copy = dmp_diff_new(d->op, d->text);
        if (!copy) break;
        *tail = copy;
        tail = &copy->next;
    }
    return list;
}

dmp_patch *dmp_make_patches(const char *text1, const char *text2, const dmp_options *options)
{
    if (!text1 || !text2) return nullptr;
    const dmp_options &o = options_or_default(options);
    return guarded<dmp_patch *>(nullptr, [&] {
        // The diff is bounded by the caller's timeout and then has trivial equalities removed
        // before patches are made.
        Diffs diffs = diff_texts(text1, text2, Deadline(o.diff_timeout));
        drop_trivial_equalities(diffs);
        // The clean-up moves edits by bytes and may cut characters again.
        keep_utf8_whole(diffs);
        return list_from_patches(make_patches(text1, diffs, o));
    });
}

dmp_patch *dmp_patch_make_from_text_and_diffs(const char *text1, const dmp_diff *diffs,
                                              const dmp_options *options)
{
    if (!text1) return nullptr;
    return guarded<dmp_patch *>(nullptr, [&] {
        // The caller's diffs are used as they are, with no clean-up.
        return list_from_patches(
            make_patches(text1, diffs_from_list(diffs), options_or_default(options)));
    });
}

dmp_patch *dmp_patch_make_from_diffs(const dmp_diff *diffs, const dmp_options *options)
{
    return guarded<dmp_patch *>(nullptr, [&] {
        Diffs d = diffs_from_list(diffs);
        // The source text is rebuilt from the diffs' equalities and deletions.
        return list_from_patches(make_patches(text1_of(d), d, options_or_default(options)));
    });
}

void dmp_patch_add_context(dmp_patch *patch, const char *text, const dmp_options *options)
{
    if (!patch || !text) return;
    guarded<int>(0, [&] {
        Patch p = patch_from_node(patch);
        add_context(p, text, options_or_default(options));
        // replace_diffs throws before touching the node, so an allocation failure leaves the patch
        // as it was.
        replace_diffs(patch, p.diffs);
        patch->start1 = p.start1;
        patch->start2 = p.start2;
        patch->length1 = p.length1;
        patch->length2 = p.length2;
        return 0;
    });
}

// Takes ownership: on success the old list is freed and a new head returned; on allocation failure
// the original list comes back unchanged. Callers must use the returned pointer.
dmp_patch *dmp_patch_list_compact(dmp_patch *list)
{
    return guarded<dmp_patch *>(list, [&] {
        Patches patches = patches_from_list(list);
        compact(patches);
        dmp_patch *result = list_from_patches(patches);
        dmp_patch_list_free(list);
        return result;
    });
}

dmp_patch *dmp_patch_compact(dmp_patch *patch)
{
    if (!patch) return nullptr;
    // The patch is compacted as the head of a list: it may split into several.
    return dmp_patch_list_compact(patch);
}

void dmp_patch_print(const dmp_patch *patch)
{
    if (patch) print_patch(patch);
}

void dmp_patch_list_print(const dmp_patch *list)
{
    // Prints every patch in order; a null list prints nothing.
    for (const dmp_patch *p = list; p; p = p->next)
        print_patch(p);
}

} // extern "C"
