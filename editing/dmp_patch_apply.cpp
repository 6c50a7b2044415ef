// Applying patches to a text that may have changed since they were made:
// each patch is padded and split to the bitap pattern size, located by a
// fuzzy match near its expected place and applied there, through a diff of
// the found text when it is not exactly the patch's source text.
#include "editing/dmp_internal.hpp"

#include <cstdlib>

namespace dmp
{

namespace
{

size_t margin_of(const dmp_options &options)
{
    return static_cast<size_t>(std::max(options.patch_margin, 0));
}

size_t pattern_size(const dmp_options &options)
{
    return static_cast<size_t>(std::max(options.max_pattern_bits, 1));
}

// Carries a patch's edits over to the text found at `at` in its place, given
// the diff from the patch's source text to the found text. Each edit's place
// in the source text maps into the found text, then moves by what the edits
// before it added or removed there.
void carry_over(const Diffs &edits, const Diffs &diffs, size_t at, std::string &text)
{
    size_t in_text1 = 0;
    int64_t shift = 0;
    auto mapped = [&](size_t location) {
        return std::min(at + static_cast<size_t>(static_cast<int64_t>(location) + shift),
                        text.size());
    };
    // Where an insertion goes: a replacement's insertion takes the place of
    // the text it replaces, ahead of text put right behind that meanwhile.
    size_t cursor = mapped(x_index(diffs, 0));
    for (const Diff &d : edits) {
        if (d.op == DMP_DIFF_EQUAL) {
            in_text1 += d.text.size();
            cursor = mapped(x_index(diffs, in_text1));
        } else if (d.op == DMP_DIFF_INSERT) {
            text.insert(cursor, d.text);
            cursor += d.text.size();
            shift += static_cast<int64_t>(d.text.size());
        } else {
            // The deletion takes as much as its bytes span in the found text,
            // and stops before text put right behind them meanwhile, which is
            // not the patch's to remove (an empty one takes nothing).
            const size_t from = x_index(diffs, in_text1);
            const size_t to = std::max(x_index(diffs, in_text1 + d.text.size(), true), from);
            in_text1 += d.text.size();
            cursor = mapped(from);
            const size_t taken = std::min(to - from, text.size() - cursor);
            text.erase(cursor, taken);
            shift -= static_cast<int64_t>(taken);
        }
    }
}

} // namespace

void split_max(Patches &patches, const dmp_options &options)
{
    const size_t size = pattern_size(options);
    // Each piece must keep room for a change beside its context on both
    // sides, or the split would make no progress.
    const size_t margin = std::min(margin_of(options), (size - 1) / 2);
    Patches out;
    for (Patch &big : patches) {
        if (big.length1 <= size) {
            out.push_back(std::move(big));
            continue;
        }
        uint64_t start1 = big.start1, start2 = big.start2;
        std::string precontext;
        size_t next = 0; // first diff of big not yet taken
        while (next < big.diffs.size()) {
            Patch patch;
            bool empty = true;
            patch.start1 = start1 - precontext.size();
            patch.start2 = start2 - precontext.size();
            if (!precontext.empty()) {
                patch.length1 = patch.length2 = precontext.size();
                patch.diffs.push_back({DMP_DIFF_EQUAL, precontext});
            }
            while (next < big.diffs.size() && patch.length1 + margin < size) {
                Diff &d = big.diffs[next];
                if (d.op == DMP_DIFF_INSERT) {
                    patch.length2 += d.text.size();
                    start2 += d.text.size();
                    patch.diffs.push_back(std::move(d));
                    next++;
                    empty = false;
                } else if (d.op == DMP_DIFF_DELETE && patch.diffs.size() == 1 &&
                           patch.diffs[0].op == DMP_DIFF_EQUAL && d.text.size() > 2 * size) {
                    // A long deletion goes whole into a piece of its own.
                    patch.length1 += d.text.size();
                    start1 += d.text.size();
                    patch.diffs.push_back(std::move(d));
                    next++;
                    empty = false;
                } else {
                    std::string part = d.text.substr(0, size - patch.length1 - margin);
                    patch.length1 += part.size();
                    start1 += part.size();
                    if (d.op == DMP_DIFF_EQUAL) {
                        patch.length2 += part.size();
                        start2 += part.size();
                    } else {
                        empty = false;
                    }
                    patch.diffs.push_back({d.op, part});
                    if (part.size() == d.text.size())
                        next++;
                    else
                        d.text.erase(0, part.size());
                }
            }
            std::string destination = text2_of(patch.diffs);
            precontext =
                destination.substr(destination.size() > margin ? destination.size() - margin : 0);
            Diffs remaining(big.diffs.begin() + static_cast<std::ptrdiff_t>(next), big.diffs.end());
            std::string postcontext = text1_of(remaining).substr(0, margin);
            if (!postcontext.empty()) {
                patch.length1 += postcontext.size();
                patch.length2 += postcontext.size();
                // The piece took at least one diff: its context leaves room.
                if (patch.diffs.back().op == DMP_DIFF_EQUAL)
                    patch.diffs.back().text += postcontext;
                else
                    patch.diffs.push_back({DMP_DIFF_EQUAL, postcontext});
            }
            if (!empty) out.push_back(std::move(patch));
        }
    }
    patches = std::move(out);
}

std::string add_padding(Patches &patches, const dmp_options &options)
{
    const size_t n = margin_of(options);
    std::string padding;
    for (size_t i = 0; i < n; i++)
        padding += static_cast<char>(1 + i % 255);
    if (patches.empty()) return padding;
    for (Patch &p : patches) {
        p.start1 += n;
        p.start2 += n;
    }

    Patch &first = patches.front();
    if (first.diffs.empty() || first.diffs.front().op != DMP_DIFF_EQUAL) {
        first.diffs.insert(first.diffs.begin(), {DMP_DIFF_EQUAL, padding});
        first.start1 -= n;
        first.start2 -= n;
        first.length1 += n;
        first.length2 += n;
    } else if (n > first.diffs.front().text.size()) {
        std::string &text = first.diffs.front().text;
        size_t extra = n - text.size();
        text.insert(0, padding.substr(text.size()));
        first.start1 -= extra;
        first.start2 -= extra;
        first.length1 += extra;
        first.length2 += extra;
    }

    Patch &last = patches.back();
    if (last.diffs.empty() || last.diffs.back().op != DMP_DIFF_EQUAL) {
        last.diffs.push_back({DMP_DIFF_EQUAL, padding});
        last.length1 += n;
        last.length2 += n;
    } else if (n > last.diffs.back().text.size()) {
        std::string &text = last.diffs.back().text;
        size_t extra = n - text.size();
        text += padding.substr(0, extra);
        last.length1 += extra;
        last.length2 += extra;
    }
    return padding;
}

std::string apply_patches(const Patches &source, const std::string &original, bool &all_applied,
                          const dmp_options &options)
{
    all_applied = true;
    if (source.size() == 1 && source[0].diffs.empty()) return original;

    Patches patches = source;
    std::string padding = add_padding(patches, options);
    std::string text = padding + original + padding;
    split_max(patches, options);

    const size_t size = pattern_size(options);
    int64_t delta = 0;
    // A patch missed, was found away from its place or placed blind, or
    // applied through a diff.
    bool loose = false;
    for (const Patch &patch : patches) {
        // Offsets and lengths come from the caller and may be anything: a
        // place the arithmetic cannot hold lies far beyond the text and is
        // not found, and lengths it cannot hold move no later patch.
        auto missed = [&] {
            all_applied = false;
            loose = true;
            int64_t grown = 0, sum = 0;
            if (!__builtin_sub_overflow(patch.length1, patch.length2, &grown) &&
                !__builtin_add_overflow(delta, grown, &sum))
                delta = sum;
        };
        int64_t expected = 0;
        if (__builtin_add_overflow(patch.start2, delta, &expected)) {
            missed();
            continue;
        }
        size_t from = static_cast<size_t>(std::max<int64_t>(expected, 0));
        std::string text1 = text1_of(patch.diffs);
        int64_t start = -1, end = -1;
        if (text1.size() > size) {
            // Too long for one bitap pattern: locate its two ends.
            start = find_match(text, std::string_view(text1).substr(0, size), from, options);
            if (start != -1) {
                end = find_match(text, std::string_view(text1).substr(text1.size() - size),
                                 from + text1.size() - size, options);
                if (end == -1 || start >= end) start = -1;
            }
        } else if (text1.empty()) {
            // An empty source (no margin) stands at its place even when the
            // text is empty, where the match refuses to search; no context
            // confirms that place.
            start = static_cast<int64_t>(std::min(from, text.size()));
            loose = true;
        } else {
            start = find_match(text, text1, from, options);
        }
        // Each start2 counts the patches before as applied at their own
        // places, so the drift found here adds to the drift so far.
        int64_t found_delta = 0;
        if (start == -1 || __builtin_sub_overflow(start, expected, &found_delta) ||
            __builtin_add_overflow(delta, found_delta, &delta)) {
            missed();
            continue;
        }
        loose |= found_delta != 0;
        const size_t at = static_cast<size_t>(start);
        std::string found = end == -1 ? text.substr(at, text1.size())
                                      : text.substr(at, static_cast<size_t>(end) + size - at);
        if (found == text1) {
            text.replace(at, text1.size(), text2_of(patch.diffs));
            continue;
        }
        // The place has changed: carry the patch's edits over through a diff.
        loose = true;
        Diffs diffs = diff_compute(text1, found, Deadline(options.diff_timeout));
        if (text1.size() > size &&
            static_cast<double>(levenshtein(diffs)) / text1.size() > options.delete_threshold) {
            missed();
            continue;
        }
        shift_to_boundaries(diffs);
        carry_over(patch.diffs, diffs, at, text);
    }
    // A patch matched so loosely that it edited the padding would leave
    // padding bytes in the note or cut its own bytes: refuse the whole result.
    std::string_view padded = text;
    if (padded.size() < 2 * padding.size() || padded.substr(0, padding.size()) != padding ||
        padded.substr(padded.size() - padding.size()) != padding) {
        all_applied = false;
        return original;
    }
    std::string result = text.substr(padding.size(), text.size() - 2 * padding.size());
    // Patches work on bytes: a loose match, or a piece of a split patch that
    // applied without its neighbour, can cut a character of a UTF-8 text in
    // two. Such a result is refused whole as well. (Patches that all applied
    // exactly at their places write what they were made from, whole or not.)
    if (loose && !whole_characters(result) && whole_characters(original)) {
        all_applied = false;
        return original;
    }
    return result;
}

} // namespace dmp

using namespace dmp;

extern "C" {

dmp_patch *dmp_patch_split_max(dmp_patch *list, const dmp_options *options)
{
    return guarded<dmp_patch *>(list, [&] {
        Patches patches = patches_from_list(list);
        split_max(patches, options_or_default(options));
        dmp_patch *result = list_from_patches(patches);
        dmp_patch_list_free(list);
        return result;
    });
}

char *dmp_patch_add_padding(dmp_patch *list, const dmp_options *options)
{
    return guarded<char *>(nullptr, [&]() -> char * {
        Patches patches = patches_from_list(list);
        std::string padding = add_padding(patches, options_or_default(options));
        // Rewrite the nodes in place so the caller's list pointer stays valid.
        dmp_patch *node = list;
        for (const Patch &p : patches) {
            dmp_diff *diffs = list_from_diffs(p.diffs);
            dmp_diff_list_free(node->diffs);
            node->diffs = diffs;
            node->start1 = p.start1;
            node->start2 = p.start2;
            node->length1 = p.length1;
            node->length2 = p.length2;
            node = node->next;
        }
        return copy_text(padding);
    });
}

char *dmp_apply_patches(const dmp_patch *list, const char *text, unsigned char *applied,
                        const dmp_options *options)
{
    if (applied) *applied = 0;
    if (!text) return nullptr;
    if (!list) return copy_text(text);
    return guarded<char *>(nullptr, [&] {
        bool all = false;
        std::string result =
            apply_patches(patches_from_list(list), text, all, options_or_default(options));
        if (applied) *applied = all ? 1 : 0;
        return copy_text(result);
    });
}

} // extern "C"
