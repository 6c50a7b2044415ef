// The diff: common affixes, single-edit and containment shortcuts, the
// half-match split and Myers' middle-snake bisection. Bisection stops at the
// deadline and reports what is left as one deletion and one insertion, so a
// diff of two large unrelated texts takes bounded time and still turns one
// text into the other exactly.
#include "editing/dmp_internal.hpp"

#include <cstdlib>
#include <cstring>

namespace dmp
{

namespace
{

// Copies the viewed bytes into an owned string, so the diff stays valid after the input buffers
// are gone.
void push(Diffs &diffs, int op, std::string_view text)
{
    diffs.push_back({op, std::string(text)});
}

void append(Diffs &to, Diffs &&from)
{
    for (Diff &d : from)
        to.push_back(std::move(d));
}

} // namespace

// Strips the common prefix and suffix, diffs the middle and wraps it in equalities. "abcXdef" and
// "abcYdef" give prefix 3, suffix 3 and middles "X" and "Y". Equal texts, even two empty ones,
// give a single equality.
Diffs diff_main(std::string_view text1, std::string_view text2, const Deadline &deadline)
{
    if (text1 == text2) return {{DMP_DIFF_EQUAL, std::string(text1)}};

    size_t prefix = common_prefix(text1, text2);
    // Measured after the prefix so the two never overlap, as with "aa" against "aaa".
    size_t suffix = common_suffix(text1.substr(prefix), text2.substr(prefix));
    std::string_view middle1 = text1.substr(prefix, text1.size() - prefix - suffix);
    std::string_view middle2 = text2.substr(prefix, text2.size() - prefix - suffix);

    Diffs diffs;
    // Zero-length affixes are left out rather than pushed as empty equalities.
    if (prefix) push(diffs, DMP_DIFF_EQUAL, text1.substr(0, prefix));
    append(diffs, diff_compute(middle1, middle2, deadline));
    if (suffix) push(diffs, DMP_DIFF_EQUAL, text1.substr(text1.size() - suffix));
    return diffs;
}

// Tries cheap shapes before bisection, in this order: one side empty, the shorter text inside the
// longer, a single byte sharing nothing, then a half match.
Diffs diff_compute(std::string_view text1, std::string_view text2, const Deadline &deadline)
{
    Diffs diffs;
    if (text1.empty()) {
        push(diffs, DMP_DIFF_INSERT, text2);
        return diffs;
    }
    if (text2.empty()) {
        push(diffs, DMP_DIFF_DELETE, text1);
        return diffs;
    }

    bool text1_longer = text1.size() > text2.size();
    std::string_view long_text = text1_longer ? text1 : text2;
    std::string_view short_text = text1_longer ? text2 : text1;
    // "abc" is found inside "xabcy" at 1, giving insert "x", equal "abc", insert "y". The edits
    // are deletions when text1 is the longer.
    size_t at = find(long_text, short_text);
    if (at != std::string_view::npos) {
        int op = text1_longer ? DMP_DIFF_DELETE : DMP_DIFF_INSERT;
        if (at) push(diffs, op, long_text.substr(0, at));
        push(diffs, DMP_DIFF_EQUAL, short_text);
        if (at + short_text.size() < long_text.size())
            push(diffs, op, long_text.substr(at + short_text.size()));
        return diffs;
    }
    // A one-byte text not found in the other shares nothing with it.
    if (short_text.size() == 1) {
        push(diffs, DMP_DIFF_DELETE, text1);
        push(diffs, DMP_DIFF_INSERT, text2);
        return diffs;
    }

    dmp_half_match hm;
    // Diffs each side of the shared middle separately under the same deadline; the middle itself
    // becomes one equality.
    if (half_match(text1, text2, deadline, hm)) {
        diffs = diff_main(text1.substr(0, hm.start1), text2.substr(0, hm.start2), deadline);
        push(diffs, DMP_DIFF_EQUAL, text1.substr(hm.start1, hm.end1 - hm.start1));
        append(diffs, diff_main(text1.substr(hm.end1), text2.substr(hm.end2), deadline));
        return diffs;
    }
    return diff_bisect(text1, text2, deadline);
}

// Extends every occurrence in short_text of a quarter-length seed of long_text both ways and keeps
// the longest common run, the earliest on ties. Long "1234567890", short "a345678z", seed_start 3:
// seed "45" at j 2 extends 5 forward and 1 back, total 6 >= 5, so out is {2, 8, 1, 7}. out holds
// long_text positions, then short_text ones.
bool half_match_at(std::string_view long_text, std::string_view short_text, size_t seed_start,
                   const Deadline &deadline, dmp_half_match &out)
{
    std::string_view seed = long_text.substr(seed_start, long_text.size() / 4);
    size_t best = 0;
    bool found = false;
    for (size_t j = find(short_text, seed); j != std::string_view::npos;
         j = find(short_text, seed, j + 1)) {
        // A text of one repeated byte has a seed occurrence at every offset.
        if (deadline.passed()) return false;
        size_t after = common_prefix(long_text.substr(seed_start), short_text.substr(j));
        size_t before = common_suffix(long_text.substr(0, seed_start), short_text.substr(0, j));
        // found lets the first occurrence be recorded. A later one replaces it only when its run
        // is strictly longer.
        if (!found || before + after > best) {
            found = true;
            best = before + after;
            out = {seed_start - before, seed_start + after, j - before, j + after};
        }
    }
    // out may already be written when false is returned.
    return found && best >= long_text.size() / 2;
}

bool half_match(std::string_view text1, std::string_view text2, const Deadline &deadline,
                dmp_half_match &out)
{
    bool text1_longer = text1.size() > text2.size();
    std::string_view long_text = text1_longer ? text1 : text2;
    std::string_view short_text = text1_longer ? text2 : text1;
    // A common run of half the long text cannot fit in a short text under half its length, so 10
    // against 4 bytes fails at once.
    if (long_text.size() < 4 || short_text.size() * 2 < long_text.size()) return false;
    if (deadline.passed()) return false;

    dmp_half_match first, second;
    size_t n = long_text.size();
    // Seeds start at the second quarter and at the middle, e.g. offsets 3 and 5 for n = 10.
    bool has_first = half_match_at(long_text, short_text, (n + 3) / 4, deadline, first);
    bool has_second = half_match_at(long_text, short_text, (n + 1) / 2, deadline, second);
    if (!has_first && !has_second) return false;
    dmp_half_match hm = second;
    // The longer common run wins; on a tie the middle seed's run is kept.
    if (!has_second || (has_first && first.end1 - first.start1 > second.end1 - second.start1))
        hm = first;
    // Positions are swapped back into text1, text2 order when text2 was the longer.
    out = text1_longer ? hm : dmp_half_match{hm.start2, hm.end2, hm.start1, hm.end1};
    return true;
}

// v1[k] is the furthest x reached on diagonal k from the start, and v2[k] the same counted from
// the ends; -1 marks unreached diagonals. When the two paths overlap, the texts are split there
// and each half is diffed by diff_main.
Diffs diff_bisect(std::string_view text1, std::string_view text2, const Deadline &deadline)
{
    const int64_t length1 = static_cast<int64_t>(text1.size());
    const int64_t length2 = static_cast<int64_t>(text2.size());
    // Half the combined length, rounded up. Each round d extends both paths by one more edit.
    const int64_t max_d = (length1 + length2 + 1) / 2;
    // Two entries beyond the 2 * max_d the walk reads, so that the seed at
    // max_d + 1 exists when the texts hold two bytes or fewer between them.
    const int64_t v_offset = max_d, v_length = 2 * max_d + 2;
    std::vector<int64_t> v1(v_length, -1), v2(v_length, -1);
    // Seeding diagonal 1 with x 0 makes round 0 start at (0, 0) through the down move.
    v1[v_offset + 1] = 0;
    v2[v_offset + 1] = 0;
    const int64_t delta = length1 - length2;
    // With an odd delta the front path meets the reverse one, else the reverse meets the front.
    const bool front = delta % 2 != 0;
    // Diagonals that ran off the right or bottom edge raise these values, narrowing the k range of
    // later rounds.
    int64_t k1start = 0, k1end = 0, k2start = 0, k2end = 0;

    for (int64_t d = 0; d < max_d; d++) {
        if (deadline.passed()) break;
        for (int64_t k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
            int64_t k1_offset = v_offset + k1;
            // Takes the down move from diagonal k + 1 or the right move from k - 1, whichever
            // reaches further.
            int64_t x1 = (k1 == -d || (k1 != d && v1[k1_offset - 1] < v1[k1_offset + 1]))
                             ? v1[k1_offset + 1]
                             : v1[k1_offset - 1] + 1;
            int64_t y1 = x1 - k1;
            // Follows equal bytes diagonally as far as they go.
            while (x1 < length1 && y1 < length2 && text1[x1] == text2[y1]) {
                x1++;
                y1++;
            }
            v1[k1_offset] = x1;
            if (x1 > length1) {
                k1end += 2;
            } else if (y1 > length2) {
                k1start += 2;
            } else if (front) {
                // Reverse coordinates count from the ends, so forward diagonal k1 is reverse
                // diagonal delta - k1.
                int64_t k2_offset = v_offset + delta - k1;
                if (k2_offset >= 0 && k2_offset < v_length && v2[k2_offset] != -1) {
                    // Turns the reverse path's x into a forward x on the same diagonal.
                    int64_t x2 = length1 - v2[k2_offset];
                    if (x1 >= x2) return diff_bisect_split(text1, text2, x1, y1, deadline);
                }
            }
        }
        for (int64_t k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
            int64_t k2_offset = v_offset + k2;
            int64_t x2 = (k2 == -d || (k2 != d && v2[k2_offset - 1] < v2[k2_offset + 1]))
                             ? v2[k2_offset + 1]
                             : v2[k2_offset - 1] + 1;
            int64_t y2 = x2 - k2;
            while (x2 < length1 && y2 < length2 &&
                   text1[length1 - x2 - 1] == text2[length2 - y2 - 1]) {
                x2++;
                y2++;
            }
            v2[k2_offset] = x2;
            if (x2 > length1) {
                k2end += 2;
            } else if (y2 > length2) {
                k2start += 2;
            } else if (!front) {
                int64_t k1_offset = v_offset + delta - k2;
                if (k1_offset >= 0 && k1_offset < v_length && v1[k1_offset] != -1) {
                    int64_t x1 = v1[k1_offset];
                    // y1 is x1 - k1, with k1 recovered as k1_offset - v_offset.
                    int64_t y1 = v_offset + x1 - k1_offset;
                    if (x1 >= length1 - x2)
                        return diff_bisect_split(text1, text2, x1, y1, deadline);
                }
            }
        }
    }
    // No overlap found in time (or at all): the whole span changed.
    Diffs diffs;
    push(diffs, DMP_DIFF_DELETE, text1);
    push(diffs, DMP_DIFF_INSERT, text2);
    return diffs;
}

// Diffs text1[0, x) against text2[0, y), then the two remainders, and joins the results.
Diffs diff_bisect_split(std::string_view text1, std::string_view text2, size_t x, size_t y,
                        const Deadline &deadline)
{
    Diffs diffs = diff_main(text1.substr(0, x), text2.substr(0, y), deadline);
    append(diffs, diff_main(text1.substr(x), text2.substr(y), deadline));
    return diffs;
}

Diffs diff_texts(std::string_view text1, std::string_view text2, const Deadline &deadline)
{
    Diffs diffs = diff_main(text1, text2, deadline);
    merge_runs(diffs);
    // diff_main's output goes through merge_runs and then keep_utf8_whole.
    keep_utf8_whole(diffs);
    return diffs;
}

} // namespace dmp

using namespace dmp;

namespace
{

std::string_view view(const char *text, size_t length)
{
    return std::string_view(text, length);
}

// A null text gives null. Otherwise the diff is computed with a deadline of kDefaultTimeout and
// converted to a dmp_diff list.
dmp_diff *as_list(const char *text1, const char *text2,
                  Diffs (*make)(std::string_view, std::string_view, const Deadline &),
                  size_t length1, size_t length2)
{
    if (!text1 || !text2) return nullptr;
    return guarded<dmp_diff *>(nullptr, [&] {
        return list_from_diffs(
            make(view(text1, length1), view(text2, length2), Deadline(kDefaultTimeout)));
    });
}

// Heap copy from malloc; null when there was no match or allocation fails.
dmp_half_match *half_match_copy(bool found, const dmp_half_match &hm)
{
    if (!found) return nullptr;
    dmp_half_match *copy = static_cast<dmp_half_match *>(malloc(sizeof(dmp_half_match)));
    if (copy) *copy = hm;
    return copy;
}

} // namespace

extern "C" {

dmp_diff *dmp_diff_texts(const char *text1, const char *text2)
{
    if (!text1 || !text2) return nullptr;
    return as_list(text1, text2, diff_texts, strlen(text1), strlen(text2));
}

dmp_diff *dmp_diff_texts_counted(const char *text1, const char *text2, size_t length1,
                                 size_t length2)
{
    return as_list(text1, text2, diff_texts, length1, length2);
}

dmp_diff *dmp_diff_texts_with_options(const char *text1, const char *text2, size_t length1,
                                      size_t length2, const dmp_options *options)
{
    if (!text1 || !text2) return nullptr;
    return guarded<dmp_diff *>(nullptr, [&] {
        // A non-positive diff_timeout gives a deadline that never passes.
        Deadline deadline(options_or_default(options).diff_timeout);
        return list_from_diffs(diff_texts(view(text1, length1), view(text2, length2), deadline));
    });
}

dmp_diff *dmp_diff_main(const char *text1, const char *text2, size_t length1, size_t length2)
{
    return as_list(text1, text2, diff_main, length1, length2);
}

dmp_diff *dmp_diff_compute(const char *text1, const char *text2, size_t length1, size_t length2)
{
    return as_list(text1, text2, diff_compute, length1, length2);
}

dmp_diff *dmp_diff_middle_snake(const char *text1, const char *text2, size_t length1,
                                size_t length2)
{
    return as_list(text1, text2, diff_bisect, length1, length2);
}

// Split points past either text give null.
dmp_diff *dmp_diff_bisect_split(const char *text1, const char *text2, size_t x, size_t y,
                                size_t length1, size_t length2)
{
    if (!text1 || !text2 || x > length1 || y > length2) return nullptr;
    return guarded<dmp_diff *>(nullptr, [&] {
        return list_from_diffs(diff_bisect_split(view(text1, length1), view(text2, length2), x, y,
                                                 Deadline(kDefaultTimeout)));
    });
}

dmp_half_match *dmp_diff_half_match(const char *text1, const char *text2, size_t length1,
                                    size_t length2)
{
    if (!text1 || !text2) return nullptr;
    dmp_half_match hm;
    bool found =
        half_match(view(text1, length1), view(text2, length2), Deadline(kDefaultTimeout), hm);
    return half_match_copy(found, hm);
}

// A seed start past the long text gives null.
dmp_half_match *dmp_half_match_at(const char *long_text, const char *short_text, size_t long_length,
                                  size_t short_length, size_t seed_start)
{
    if (!long_text || !short_text || seed_start > long_length) return nullptr;
    dmp_half_match hm;
    bool found = half_match_at(view(long_text, long_length), view(short_text, short_length),
                               seed_start, Deadline(kDefaultTimeout), hm);
    return half_match_copy(found, hm);
}

} // extern "C"
