// Checks the diff, match and patch layer against plain models of what each
// step is stated to do. Diffs: the clean-ups keep both texts and leave the
// stated shape, the boundary shift, boundary score, semantic walk, x-index and
// Levenshtein distance equal straightforward models, and a diff of whole UTF-8
// characters never cuts one. Match: every bitap search equals an edit-distance
// table, and the scored match equals the stated steps run over that table.
// Patches: made, split, padded and compacted patches equal models of those
// steps and turn the source into the destination when applied one after
// another at their offsets; applied to a text that changed meanwhile they give
// what the stated apply gives, and never cut a character of a UTF-8 text.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "editing/dmp.h"
#include "fuzz/whole_characters.hpp"

namespace
{
using fuzz_support::whole_characters;

// A breach names its line before it stops.
[[noreturn]] void breach(int line)
{
    fprintf(stderr, "dmp_model: check at line %d failed\n", line);
    __builtin_trap();
}
#define check(...) ((__VA_ARGS__) ? void(0) : breach(__LINE__))

struct Diff {
    int op;
    std::string text;
    bool operator==(const Diff &) const = default;
};
using Diffs = std::vector<Diff>;

Diffs read(const dmp_diff *list)
{
    Diffs diffs;
    for (const dmp_diff *d = list; d; d = d->next)
        diffs.push_back({d->op, d->text});
    return diffs;
}

dmp_diff *list_of(const Diffs &diffs)
{
    dmp_diff *head = nullptr, **tail = &head;
    for (const Diff &d : diffs) {
        *tail = dmp_diff_new(d.op, d.text.c_str());
        tail = &(*tail)->next;
    }
    return head;
}

// Runs a clean-up that takes over a list on a copy of diffs.
Diffs cleaned(const Diffs &diffs, dmp_diff *(*clean)(dmp_diff *))
{
    dmp_diff *list = clean(list_of(diffs));
    Diffs result = read(list);
    dmp_diff_list_free(list);
    return result;
}

std::string text1(const Diffs &diffs)
{
    std::string text;
    for (const Diff &d : diffs)
        if (d.op != DMP_DIFF_INSERT) text += d.text;
    return text;
}

std::string text2(const Diffs &diffs)
{
    std::string text;
    for (const Diff &d : diffs)
        if (d.op != DMP_DIFF_DELETE) text += d.text;
    return text;
}

bool starts_with(const std::string &text, const std::string &part)
{
    return text.compare(0, part.size(), part) == 0;
}

bool ends_with(const std::string &text, const std::string &part)
{
    return text.size() >= part.size() &&
           text.compare(text.size() - part.size(), part.size(), part) == 0;
}

size_t common_prefix(const std::string &a, const std::string &b)
{
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        n++;
    return n;
}

size_t common_suffix(const std::string &a, const std::string &b)
{
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n])
        n++;
    return n;
}

// Texts from pieces that meet the boundary classes: letters, digits,
// punctuation, spaces, line breaks, blank lines and multi-byte characters.
const char *const kPieces[] = {"a",  "b",    "c",  "1",        " ",        ".",
                               "\n", "\r",   "\t", "\xC3\xA9", "\xC3\xA8", "\xE2\x82\xAC",
                               "ab", "\n\n", "a b"};
constexpr size_t kPieceCount = sizeof kPieces / sizeof *kPieces;

std::string pieces(FuzzedDataProvider &in, size_t most)
{
    std::string text;
    size_t n = in.ConsumeIntegralInRange<size_t>(0, most);
    for (size_t i = 0; i < n; i++)
        text += kPieces[in.ConsumeIntegralInRange<size_t>(0, kPieceCount - 1)];
    return text;
}

Diffs random_diffs(FuzzedDataProvider &in)
{
    Diffs diffs;
    size_t n = in.ConsumeIntegralInRange<size_t>(0, 9);
    for (size_t i = 0; i < n; i++) {
        int op = in.ConsumeIntegralInRange<int>(DMP_DIFF_DELETE, DMP_DIFF_INSERT);
        diffs.push_back({op, pieces(in, 4)});
    }
    return diffs;
}

// The first character boundary at or after at.
size_t boundary(const std::string &text, size_t at)
{
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        at++;
    return at;
}

// ---- Models of the diff readings and clean-ups -------------------------

bool is_line_break(unsigned char c)
{
    return c == 0 || c == '\n' || c == '\r';
}

bool is_space(unsigned char c)
{
    return c == ' ' || c == '\t' || is_line_break(c);
}

bool is_alphanumeric(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool blank_line_end(const std::string &t)
{
    // line feed, optional carriage return, line feed
    size_t n = t.size();
    return (n >= 2 && t[n - 1] == '\n' && t[n - 2] == '\n') ||
           (n >= 3 && t[n - 1] == '\n' && t[n - 2] == '\r' && t[n - 3] == '\n');
}

bool blank_line_start(const std::string &t)
{
    for (const char *form : {"\n\n", "\r\n\n", "\n\r\n", "\r\n\r\n"})
        if (starts_with(t, form)) return true;
    return false;
}

int boundary_score(const std::string &left, const std::string &right)
{
    if (left.empty() || right.empty()) return 6;
    unsigned char a = static_cast<unsigned char>(left.back());
    unsigned char b = static_cast<unsigned char>(right.front());
    if ((is_line_break(a) && blank_line_end(left)) || (is_line_break(b) && blank_line_start(right)))
        return 5;
    if (is_line_break(a) || is_line_break(b)) return 4;
    if (!is_alphanumeric(a) && !is_space(a) && is_space(b)) return 3;
    if (is_space(a) || is_space(b)) return 2;
    if (!is_alphanumeric(a) || !is_alphanumeric(b)) return 1;
    return 0;
}

Diffs shift_to_boundaries(Diffs d)
{
    for (size_t i = 1; i + 1 < d.size(); i++) {
        if (d[i - 1].op != DMP_DIFF_EQUAL || d[i + 1].op != DMP_DIFF_EQUAL ||
            d[i].op == DMP_DIFF_EQUAL)
            continue;
        std::string before = d[i - 1].text, edit = d[i].text, after = d[i + 1].text;
        size_t common = common_suffix(before, edit);
        if (common) {
            std::string moved = edit.substr(edit.size() - common);
            before.erase(before.size() - common);
            edit = moved + edit.substr(0, edit.size() - common);
            after = moved + after;
        }
        std::string best_before = before, best_edit = edit, best_after = after;
        int best = boundary_score(before, edit) + boundary_score(edit, after);
        while (!edit.empty() && !after.empty() && edit[0] == after[0]) {
            before += edit[0];
            edit = edit.substr(1) + after[0];
            after.erase(0, 1);
            int score = boundary_score(before, edit) + boundary_score(edit, after);
            if (score >= best) {
                best = score;
                best_before = before;
                best_edit = edit;
                best_after = after;
            }
        }
        if (best_before != d[i - 1].text) {
            d[i - 1].text = best_before;
            d[i].text = best_edit;
            d[i + 1].text = best_after;
        }
    }
    return d;
}

// The walk of the semantic clean-up: true when it folded an equality.
bool fold_short_equalities(Diffs &d)
{
    bool changed = false;
    std::vector<size_t> equalities;
    std::optional<std::string> last;
    size_t inserted1 = 0, deleted1 = 0, inserted2 = 0, deleted2 = 0;
    int64_t at = (!d.empty() && d[0].op == DMP_DIFF_EQUAL && d[0].text.empty()) ? 1 : 0;
    while (at < static_cast<int64_t>(d.size())) {
        Diff &diff = d[static_cast<size_t>(at)];
        if (diff.op == DMP_DIFF_EQUAL) {
            equalities.push_back(static_cast<size_t>(at));
            inserted1 = inserted2;
            deleted1 = deleted2;
            inserted2 = deleted2 = 0;
            last = diff.text;
        } else {
            (diff.op == DMP_DIFF_INSERT ? inserted2 : deleted2) += diff.text.size();
            if (last && !last->empty() && last->size() <= std::max(inserted1, deleted1) &&
                last->size() <= std::max(inserted2, deleted2)) {
                size_t e = equalities.back();
                d.insert(d.begin() + static_cast<std::ptrdiff_t>(e), {DMP_DIFF_DELETE, *last});
                d[e + 1].op = DMP_DIFF_INSERT;
                equalities.pop_back();
                if (!equalities.empty()) equalities.pop_back();
                at = equalities.empty() ? -1 : static_cast<int64_t>(equalities.back());
                inserted1 = deleted1 = inserted2 = deleted2 = 0;
                last.reset();
                changed = true;
            }
        }
        at++;
    }
    return changed;
}

// With before_insertion, text inserted right at the location comes after it.
size_t x_index(const Diffs &diffs, size_t location, bool before_insertion = false)
{
    size_t count1 = 0, count2 = 0;
    for (const Diff &d : diffs) {
        size_t n1 = d.op != DMP_DIFF_INSERT ? d.text.size() : 0;
        size_t n2 = d.op != DMP_DIFF_DELETE ? d.text.size() : 0;
        if (before_insertion && d.op == DMP_DIFF_INSERT && count1 == location) return count2;
        if (count1 + n1 > location)
            return d.op == DMP_DIFF_DELETE ? count2 : count2 + (location - count1);
        count1 += n1;
        count2 += n2;
    }
    return count2 + (location - count1);
}

size_t levenshtein(const Diffs &diffs)
{
    size_t sum = 0, inserted = 0, deleted = 0;
    for (const Diff &d : diffs) {
        if (d.op == DMP_DIFF_EQUAL) {
            sum += std::max(inserted, deleted);
            inserted = deleted = 0;
        } else {
            (d.op == DMP_DIFF_INSERT ? inserted : deleted) += d.text.size();
        }
    }
    return sum + std::max(inserted, deleted);
}

// The shape the merge clean-up leaves: equalities at both ends and between
// runs, each run one deletion, one insertion or a deletion then an insertion
// with no common prefix or suffix, and no single edit between two equalities
// that could slide over a whole one of them.
void check_merged(const Diffs &d)
{
    check(!d.empty() && d.front().op == DMP_DIFF_EQUAL && d.back().op == DMP_DIFF_EQUAL);
    for (size_t i = 0; i < d.size(); i++) {
        if (d[i].op == DMP_DIFF_EQUAL) {
            check(i == 0 || d[i - 1].op != DMP_DIFF_EQUAL);
            check(i == 0 || i + 1 == d.size() || !d[i].text.empty());
            continue;
        }
        check(!d[i].text.empty());
        check(d[i - 1].op == DMP_DIFF_EQUAL ||
              (d[i - 1].op == DMP_DIFF_DELETE && d[i].op == DMP_DIFF_INSERT));
        if (d[i].op == DMP_DIFF_INSERT && d[i - 1].op == DMP_DIFF_DELETE) {
            check(common_prefix(d[i - 1].text, d[i].text) == 0);
            check(common_suffix(d[i - 1].text, d[i].text) == 0);
        }
        // The empty equalities at the ends stand for no neighbour.
        if (d[i - 1].op == DMP_DIFF_EQUAL && d[i + 1].op == DMP_DIFF_EQUAL &&
            !d[i - 1].text.empty() && !d[i + 1].text.empty()) {
            check(!ends_with(d[i].text, d[i - 1].text));
            check(!starts_with(d[i].text, d[i + 1].text));
        }
    }
}

void check_diffs(FuzzedDataProvider &in)
{
    const std::string a = pieces(in, 30), b = pieces(in, 30);

    // The full diff: both texts kept, merged shape, whole characters.
    dmp_diff *list = dmp_diff_texts(a.c_str(), b.c_str());
    Diffs diffs = read(list);
    dmp_diff_list_free(list);
    check(text1(diffs) == a && text2(diffs) == b);
    check(!diffs.empty() && diffs.front().op == DMP_DIFF_EQUAL &&
          diffs.back().op == DMP_DIFF_EQUAL);
    for (size_t i = 0; i < diffs.size(); i++) {
        check(whole_characters(diffs[i].text));
        check(i == 0 || diffs[i].op != diffs[i - 1].op);
        check(diffs[i].op == DMP_DIFF_EQUAL || !diffs[i].text.empty());
    }
    if (a == b) check(diffs == Diffs{{DMP_DIFF_EQUAL, a}});

    // The raw diff keeps both texts; merged, it has the merged shape.
    list = dmp_diff_main(a.c_str(), b.c_str(), a.size(), b.size());
    Diffs raw = read(list);
    dmp_diff_list_free(list);
    check(text1(raw) == a && text2(raw) == b);
    Diffs merged = cleaned(raw, dmp_diff_merge_runs);
    check(text1(merged) == a && text2(merged) == b);
    check_merged(merged);

    // Every clean-up of any list keeps both texts.
    const Diffs any = random_diffs(in);
    const std::string any1 = text1(any), any2 = text2(any);
    Diffs m = cleaned(any, dmp_diff_merge_runs);
    check(text1(m) == any1 && text2(m) == any2);
    check_merged(m);
    check(cleaned(m, dmp_diff_merge_runs) == m);

    Diffs shifted = cleaned(any, dmp_diff_shift_to_boundaries);
    check(shifted == shift_to_boundaries(any));
    check(text1(shifted) == any1 && text2(shifted) == any2);

    // The semantic clean-up, of any list, of it merged and of a real diff:
    // the walk, then the merge if it folded anything, then the boundary shift.
    for (const Diffs &given : {any, m, merged}) {
        Diffs semantic = cleaned(given, dmp_diff_drop_trivial_equalities);
        check(text1(semantic) == text1(given) && text2(semantic) == text2(given));
        Diffs model = given;
        if (fold_short_equalities(model)) model = cleaned(model, dmp_diff_merge_runs);
        check(semantic == shift_to_boundaries(model));
    }

    list = list_of(any);
    check(dmp_diff_levenshtein(list) == levenshtein(any));
    for (size_t at = 0; at <= any1.size() + 1; at++)
        check(dmp_diff_x_index(list, at) == x_index(any, at));
    dmp_diff_list_free(list);

    // Any byte alignment of the two texts, cut anywhere inside characters:
    // the repair keeps both texts and leaves whole characters in every diff,
    // merged first or not.
    Diffs alignment;
    for (size_t i = 0, j = 0; i < a.size() || j < b.size();) {
        int op = i == a.size()   ? DMP_DIFF_INSERT
                 : j == b.size() ? DMP_DIFF_DELETE
                 : a[i] == b[j] && in.ConsumeBool()
                     ? DMP_DIFF_EQUAL
                     : (in.ConsumeBool() ? DMP_DIFF_DELETE : DMP_DIFF_INSERT);
        char byte = op == DMP_DIFF_INSERT ? b[j] : a[i];
        if (op != DMP_DIFF_INSERT) i++;
        if (op != DMP_DIFF_DELETE) j++;
        if (alignment.empty() || alignment.back().op != op || in.ConsumeBool())
            alignment.push_back({op, ""});
        alignment.back().text += byte;
    }
    for (const Diffs &cut : {alignment, cleaned(alignment, dmp_diff_merge_runs)}) {
        Diffs whole = cleaned(cut, dmp_diff_keep_utf8_whole);
        check(text1(whole) == a && text2(whole) == b);
        for (const Diff &d : whole)
            check(whole_characters(d.text));
    }

    // Boundary scores of pieces of the texts.
    std::string left = a.substr(0, in.ConsumeIntegralInRange<size_t>(0, a.size()));
    std::string right = b.substr(in.ConsumeIntegralInRange<size_t>(0, b.size()));
    check(dmp_boundary_score(left.c_str(), right.c_str()) == boundary_score(left, right));

    // Common affixes: the suffix is measured on what follows the prefix.
    size_t prefix = 9, suffix = 9;
    dmp_common_affixes(a.c_str(), b.c_str(), &prefix, &suffix);
    check(prefix == common_prefix(a, b));
    check(suffix == common_suffix(a.substr(prefix), b.substr(prefix)));
    check(dmp_common_prefix(a.c_str(), b.c_str()) == prefix);
    check(dmp_common_suffix(a.c_str(), b.c_str()) == common_suffix(a, b));

    // The CriticMarkup form: deletions and insertions marked, equalities plain.
    std::string critic;
    for (const Diff &d : any)
        critic += d.op == DMP_DIFF_DELETE   ? "{--" + d.text + "--}"
                  : d.op == DMP_DIFF_INSERT ? "{++" + d.text + "++}"
                                            : d.text;
    list = list_of(any);
    char *marked = dmp_diff_to_critic(list);
    check(marked && critic == marked);
    free(marked);
    dmp_diff_list_free(list);
}

// ---- Model of the bitap searches and the scored match ------------------

constexpr size_t kNone = SIZE_MAX;

// Approximate search by an edit-distance table read left to right: a match
// may start anywhere, but no pattern byte counts as deleted before the first
// text byte read. Returns the number of text bytes read when the whole
// pattern first matches with at most `errors` errors, or kNone.
size_t first_end(const std::string &text, const std::string &pattern, size_t errors)
{
    const size_t m = pattern.size(), big = m + errors + 1;
    std::vector<size_t> column(m + 1, big), next(m + 1);
    column[0] = 0;
    for (size_t j = 1; j <= text.size(); j++) {
        next[0] = 0;
        for (size_t i = 1; i <= m; i++) {
            size_t cost = column[i - 1] + (pattern[i - 1] != text[j - 1] ? 1 : 0);
            cost = std::min({cost, column[i] + 1, next[i - 1] + 1});
            next[i] = std::min(cost, big);
        }
        column.swap(next);
        if (column[m] <= errors) return j;
    }
    return kNone;
}

// bitap_find_fuzzy: the first match, by its end less the pattern length.
size_t find_forward(const std::string &text, const std::string &pattern, size_t errors)
{
    if (pattern.empty()) return 0;
    size_t end = first_end(text, pattern, errors);
    if (end == kNone) return kNone;
    return end >= pattern.size() ? end - pattern.size() : 0;
}

// bitap_find_fuzzy_last: the same read backward, giving the start of the
// last match.
size_t find_backward(const std::string &text, const std::string &pattern, size_t errors)
{
    if (pattern.empty()) return text.size();
    std::string rtext(text.rbegin(), text.rend()), rpattern(pattern.rbegin(), pattern.rend());
    size_t end = first_end(rtext, rpattern, errors);
    return end == kNone ? kNone : text.size() - end;
}

double score(size_t errors, size_t location, size_t expected, size_t length, int distance)
{
    double accuracy = static_cast<double>(errors) / length;
    size_t proximity = location > expected ? location - expected : expected - location;
    if (distance == 0) return proximity ? 1.0 : accuracy;
    return accuracy + static_cast<double>(proximity) / distance;
}

int64_t match_near(const std::string &text, const std::string &pattern, size_t expected,
                   int distance, double threshold)
{
    const size_t m = pattern.size(), n = text.size();
    const bool fits = m <= 31;
    double best = 10.0;
    int64_t best_at = -1;
    size_t after = text.find(pattern, expected);
    if (after != std::string::npos) {
        if (after == expected) return static_cast<int64_t>(after);
        best = score(0, after, expected, m, distance);
        best_at = static_cast<int64_t>(after);
    }
    if (fits) {
        size_t before = find_backward(text.substr(0, std::min(n, expected + m)), pattern, 0);
        if (before != kNone && score(0, before, expected, m, distance) < best) {
            best = score(0, before, expected, m, distance);
            best_at = static_cast<int64_t>(before);
        }
    }
    const double limit = std::min(threshold, best);
    size_t bound = n + m;
    for (size_t errors = 1; errors < m; errors++) {
        // The loop ends when not even the expected place scores within the
        // limit with this many errors. (Ending it after a widest distance of
        // 0 gives the same whenever the distance scale is at least the
        // pattern length; below that, more errors may still score there.)
        if (score(errors, expected, expected, m, distance) > limit) break;
        size_t widest = 0;
        for (size_t d = bound + 1; d-- > 0;)
            if (score(errors, expected + d, expected, m, distance) <= limit) {
                widest = d;
                break;
            }
        bound = widest;
        if (!fits) continue;
        size_t from = expected > widest ? expected - widest : 0;
        size_t to = std::min(n, expected + widest + m);
        size_t hit = find_backward(text.substr(from, to - from), pattern, errors);
        if (hit == kNone) continue;
        double s = score(errors, from + hit, expected, m, distance);
        if (s < best) {
            best = s;
            best_at = static_cast<int64_t>(from + hit);
        }
    }
    return best_at >= 0 && best <= limit ? best_at : -1;
}

// dmp_find_match: the place clamped to the text, exact there, else the scored
// match with a distance of 1000.
int64_t find_match(const std::string &text, const std::string &pattern, size_t expected,
                   double threshold)
{
    if (text.empty()) return -1;
    if (text == pattern) return 0;
    expected = std::min(expected, text.size());
    if (text.compare(expected, pattern.size(), pattern) == 0) return static_cast<int64_t>(expected);
    return match_near(text, pattern, expected, 1000, threshold);
}

int64_t offset(const char *hit, const char *text)
{
    return hit ? hit - text : -1;
}

void check_match(FuzzedDataProvider &in)
{
    const char letters[] = "abcd";
    size_t alphabet = in.ConsumeIntegralInRange<size_t>(1, 4);
    auto letter = [&] { return letters[in.ConsumeIntegralInRange<size_t>(0, alphabet - 1)]; };
    std::string text;
    for (size_t n = in.ConsumeIntegralInRange<size_t>(0, 64); n > 0; n--)
        text += letter();
    // The pattern: a piece of the text, edited a little, or letters.
    std::string pattern;
    if (!text.empty() && in.ConsumeBool()) {
        size_t from = in.ConsumeIntegralInRange<size_t>(0, text.size() - 1);
        pattern = text.substr(from, in.ConsumeIntegralInRange<size_t>(1, 33));
        for (size_t edits = in.ConsumeIntegralInRange<size_t>(0, 3); edits > 0; edits--) {
            size_t at = in.ConsumeIntegralInRange<size_t>(0, pattern.size());
            int kind = in.ConsumeIntegralInRange<int>(0, 2);
            if (kind == 0)
                pattern.insert(at, 1, letter());
            else if (at < pattern.size())
                kind == 1 ? pattern.erase(at, 1) : pattern.replace(at, 1, 1, letter());
        }
    } else {
        for (size_t n = in.ConsumeIntegralInRange<size_t>(0, 33); n > 0; n--)
            pattern += letter();
    }
    const size_t errors = in.ConsumeIntegralInRange<size_t>(0, 4);
    const size_t n = text.size(), m = pattern.size();
    const char *t = text.c_str(), *p = pattern.c_str();

    if (m <= 31) {
        check(offset(bitap_find(t, p, n, m), t) == static_cast<int64_t>(text.find(pattern)));
        check(offset(bitap_find_last(t, p, n, m), t) == static_cast<int64_t>(text.rfind(pattern)));
        size_t forward = find_forward(text, pattern, errors);
        size_t backward = find_backward(text, pattern, errors);
        check(offset(bitap_find_fuzzy(t, p, errors, n, m), t) ==
              (forward == kNone ? -1 : static_cast<int64_t>(forward)));
        check(offset(bitap_find_fuzzy_last(t, p, errors, n, m), t) ==
              (backward == kNone ? -1 : static_cast<int64_t>(backward)));
    } else {
        check(!bitap_find(t, p, n, m) && !bitap_find_fuzzy_last(t, p, errors, n, m));
    }

    const float thresholds[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f};
    const int distances[] = {1000, 100, 32, 10, 1, 0};
    dmp_options *defaults = dmp_options_new();
    dmp_options options = *defaults;
    free(defaults);
    options.match_threshold = thresholds[in.ConsumeIntegralInRange<size_t>(0, 5)];
    const int distance = distances[in.ConsumeIntegralInRange<size_t>(0, 5)];
    const size_t expected = in.ConsumeIntegralInRange<size_t>(0, n);
    if (m > 0) {
        int64_t model = match_near(text, pattern, expected, distance, options.match_threshold);
        check(offset(bitap_match_near(t, p, expected, distance, n, m, &options), t) == model);
        check(offset(bitap_match_near_string(t, p, expected, distance, &options), t) == model);
        // dmp_bitap_offset reads the distance from the options.
        options.match_distance = distance;
        check(dmp_bitap_offset(t, n, p, m, expected, &options) == model);
    }

    // The find used by apply: clamped place, exact there, else distance 1000.
    const size_t asked = in.ConsumeIntegralInRange<size_t>(0, n + 3);
    check(dmp_find_match(t, n, p, m, asked, &options) ==
          find_match(text, pattern, asked, options.match_threshold));
}

// ---- Patches ------------------------------------------------------------

struct Patch {
    Diffs diffs;
    uint64_t start1 = 0, start2 = 0, length1 = 0, length2 = 0;
    bool operator==(const Patch &) const = default;
};
using Patches = std::vector<Patch>;

bool has_change(const Patch &patch)
{
    for (const Diff &d : patch.diffs)
        if (d.op != DMP_DIFF_EQUAL) return true;
    return false;
}

// ---- Models of making, splitting, padding and compacting patches ---------

void add_context(Patch &patch, const std::string &text, size_t margin)
{
    if (text.empty()) return;
    size_t start = std::min<size_t>(patch.start2, text.size());
    std::string prefix = text.substr(start > margin ? start - margin : 0);
    prefix.resize(start - (start > margin ? start - margin : 0));
    size_t end = std::min<size_t>(start + patch.length1, text.size());
    std::string suffix = text.substr(end, margin);
    if (!prefix.empty()) patch.diffs.insert(patch.diffs.begin(), {DMP_DIFF_EQUAL, prefix});
    if (!suffix.empty()) patch.diffs.push_back({DMP_DIFF_EQUAL, suffix});
    patch.start1 -= prefix.size();
    patch.start2 -= prefix.size();
    patch.length1 += prefix.size() + suffix.size();
    patch.length2 += prefix.size() + suffix.size();
}

Patches make_patches(const std::string &text, const Diffs &diffs, size_t margin)
{
    Patches patches;
    Patch patch;
    size_t count1 = 0, count2 = 0;
    std::string prepatch = text, postpatch = text;
    for (size_t i = 0; i < diffs.size(); i++) {
        const Diff &d = diffs[i];
        const size_t n = d.text.size();
        if (patch.diffs.empty() && d.op != DMP_DIFF_EQUAL) {
            patch.start1 = count1;
            patch.start2 = count2;
        }
        if (d.op == DMP_DIFF_INSERT) {
            patch.diffs.push_back(d);
            patch.length2 += n;
            postpatch.insert(count2, d.text);
        } else if (d.op == DMP_DIFF_DELETE) {
            patch.length1 += n;
            patch.diffs.push_back(d);
            postpatch.erase(count2, n);
        } else {
            if (n <= 2 * margin && !patch.diffs.empty() && i + 1 != diffs.size()) {
                patch.diffs.push_back(d);
                patch.length1 += n;
                patch.length2 += n;
            }
            if (n >= 2 * margin && !patch.diffs.empty()) {
                add_context(patch, prepatch, margin);
                patches.push_back(patch);
                patch = Patch();
                prepatch = postpatch;
                count1 = count2;
            }
        }
        if (d.op != DMP_DIFF_INSERT) count1 += n;
        if (d.op != DMP_DIFF_DELETE) count2 += n;
    }
    if (!patch.diffs.empty()) {
        add_context(patch, prepatch, margin);
        patches.push_back(patch);
    }
    if (patches.empty()) patches.emplace_back();
    return patches;
}

Patches split_max(const Patches &patches, size_t margin)
{
    const size_t size = 31;
    Patches out;
    for (Patch big : patches) {
        if (big.length1 <= size) {
            out.push_back(big);
            continue;
        }
        uint64_t start1 = big.start1, start2 = big.start2;
        std::string precontext;
        Diffs rest = big.diffs;
        while (!rest.empty()) {
            Patch patch;
            bool empty = true;
            patch.start1 = start1 - precontext.size();
            patch.start2 = start2 - precontext.size();
            if (!precontext.empty()) {
                patch.length1 = patch.length2 = precontext.size();
                patch.diffs.push_back({DMP_DIFF_EQUAL, precontext});
            }
            while (!rest.empty() && patch.length1 < size - margin) {
                Diff &d = rest.front();
                if (d.op == DMP_DIFF_INSERT) {
                    patch.length2 += d.text.size();
                    start2 += d.text.size();
                    patch.diffs.push_back(d);
                    rest.erase(rest.begin());
                    empty = false;
                } else if (d.op == DMP_DIFF_DELETE && patch.diffs.size() == 1 &&
                           patch.diffs[0].op == DMP_DIFF_EQUAL && d.text.size() > 2 * size) {
                    patch.length1 += d.text.size();
                    start1 += d.text.size();
                    patch.diffs.push_back(d);
                    rest.erase(rest.begin());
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
                    if (part == d.text)
                        rest.erase(rest.begin());
                    else
                        d.text.erase(0, part.size());
                }
            }
            std::string destination = text2(patch.diffs);
            precontext =
                destination.substr(destination.size() - std::min(margin, destination.size()));
            std::string postcontext = text1(rest).substr(0, margin);
            if (!postcontext.empty()) {
                patch.length1 += postcontext.size();
                patch.length2 += postcontext.size();
                if (!patch.diffs.empty() && patch.diffs.back().op == DMP_DIFF_EQUAL)
                    patch.diffs.back().text += postcontext;
                else
                    patch.diffs.push_back({DMP_DIFF_EQUAL, postcontext});
            }
            if (!empty) out.push_back(patch);
        }
    }
    return out;
}

std::string add_padding(Patches &patches, size_t margin)
{
    std::string padding;
    for (size_t i = 1; i <= margin; i++)
        padding += static_cast<char>(i);
    for (Patch &p : patches) {
        p.start1 += margin;
        p.start2 += margin;
    }
    Patch &first = patches.front();
    if (first.diffs.empty() || first.diffs.front().op != DMP_DIFF_EQUAL) {
        first.diffs.insert(first.diffs.begin(), {DMP_DIFF_EQUAL, padding});
        first.start1 -= margin;
        first.start2 -= margin;
        first.length1 += margin;
        first.length2 += margin;
    } else if (margin > first.diffs.front().text.size()) {
        std::string &text = first.diffs.front().text;
        size_t extra = margin - text.size();
        text = padding.substr(text.size()) + text;
        first.start1 -= extra;
        first.start2 -= extra;
        first.length1 += extra;
        first.length2 += extra;
    }
    Patch &last = patches.back();
    if (last.diffs.empty() || last.diffs.back().op != DMP_DIFF_EQUAL) {
        last.diffs.push_back({DMP_DIFF_EQUAL, padding});
        last.length1 += margin;
        last.length2 += margin;
    } else if (margin > last.diffs.back().text.size()) {
        std::string &text = last.diffs.back().text;
        size_t extra = margin - text.size();
        text += padding.substr(0, extra);
        last.length1 += extra;
        last.length2 += extra;
    }
    return padding;
}

// The storage form: leading context cut to 15 bytes in the first patch and
// dropped in the others, then every patch cut at its first interior
// non-empty equality, the rest a new patch compacted in its turn.
Patches compact(const Patches &patches)
{
    Patches out;
    // A piece that changes something, without the empty equalities that
    // are no cut, but for the first patch's leading context.
    auto keep = [&](Patch p, bool first) {
        Diffs diffs;
        for (size_t k = 0; k < p.diffs.size(); k++)
            if (p.diffs[k].op != DMP_DIFF_EQUAL || (k == 0 && first)) diffs.push_back(p.diffs[k]);
        p.diffs = diffs;
        if (has_change(p)) out.push_back(p);
    };
    for (size_t i = 0; i < patches.size(); i++) {
        Patch p = patches[i];
        bool first = i == 0;
        if (!p.diffs.empty() && p.diffs[0].op == DMP_DIFF_EQUAL) {
            size_t size = p.diffs[0].text.size();
            size_t cut = first ? size - std::min<size_t>(size, 15) : size;
            p.start1 += cut;
            p.start2 += cut;
            p.length1 -= cut;
            p.length2 -= cut;
            if (!first)
                p.diffs.erase(p.diffs.begin());
            else
                p.diffs[0].text.erase(0, cut);
        }
        for (;;) {
            size_t k = first && !p.diffs.empty() && p.diffs[0].op == DMP_DIFF_EQUAL ? 1 : 0;
            while (k < p.diffs.size() &&
                   (p.diffs[k].op != DMP_DIFF_EQUAL || p.diffs[k].text.empty()))
                k++;
            if (k == p.diffs.size()) break;
            Patch rest;
            size_t position = p.start2;
            for (size_t j = 0; j < k; j++)
                if (p.diffs[j].op != DMP_DIFF_DELETE) position += p.diffs[j].text.size();
            position += p.diffs[k].text.size();
            rest.diffs.assign(p.diffs.begin() + static_cast<std::ptrdiff_t>(k) + 1, p.diffs.end());
            p.diffs.resize(k);
            // Until a piece with changes is cut off, the rest keeps the
            // patch's own source offset, as a leading equality dropped would.
            rest.start2 = position;
            rest.start1 = has_change(p) ? position : p.start1 + (position - p.start2);
            p.length1 = text1(p.diffs).size();
            p.length2 = text2(p.diffs).size();
            rest.length1 = text1(rest.diffs).size();
            rest.length2 = text2(rest.diffs).size();
            keep(p, first);
            p = rest;
            first = false;
        }
        keep(p, first);
    }
    return out;
}

Patches read_patches(const dmp_patch *list)
{
    Patches patches;
    for (const dmp_patch *p = list; p; p = p->next)
        patches.push_back({read(p->diffs), p->start1, p->start2, p->length1, p->length2});
    return patches;
}

dmp_patch *patch_list_of(const Patches &patches)
{
    dmp_patch *head = nullptr, **tail = &head;
    for (const Patch &p : patches) {
        *tail = dmp_patch_new();
        (*tail)->diffs = list_of(p.diffs);
        (*tail)->start1 = p.start1;
        (*tail)->start2 = p.start2;
        (*tail)->length1 = p.length1;
        (*tail)->length2 = p.length2;
        tail = &(*tail)->next;
    }
    return head;
}

// Applies the patches one after another, each at its start2 in the text the
// ones before it leave, checking that its source text stands there.
std::string apply_in_order(const Patches &patches, std::string text, bool starts_alike)
{
    for (const Patch &p : patches) {
        std::string source = text1(p.diffs), destination = text2(p.diffs);
        check(p.length1 == source.size() && p.length2 == destination.size());
        check(!starts_alike || p.start1 == p.start2);
        check(p.start2 <= text.size() && text.compare(p.start2, source.size(), source) == 0);
        text.replace(p.start2, source.size(), destination);
    }
    return text;
}

// The stated apply: the padded and split patches located one after another
// near their place, applied exactly or carried over through a diff of the
// found text. A result whose padding a loose match edited is refused whole,
// and so is one that cuts a character of a whole UTF-8 text unless every
// patch applied exactly at its place.
std::string apply(const dmp_patch *made, const std::string &original, const dmp_options &options,
                  bool &all)
{
    all = true;
    if (!made->next && !made->diffs) return original;
    dmp_patch *copy = dmp_patch_list_copy(made);
    char *pad = dmp_patch_add_padding(copy, &options);
    const std::string padding = pad;
    free(pad);
    copy = dmp_patch_split_max(copy, &options);
    const Patches patches = read_patches(copy);
    dmp_patch_list_free(copy);

    const size_t size = 31;
    std::string text = padding + original + padding;
    int64_t delta = 0;
    bool loose = false;
    for (const Patch &p : patches) {
        const int64_t expected = static_cast<int64_t>(p.start2) + delta;
        const size_t from = static_cast<size_t>(std::max<int64_t>(expected, 0));
        const std::string source = text1(p.diffs);
        const double threshold = options.match_threshold;
        int64_t start = -1, end = -1;
        if (source.size() > size) {
            start = find_match(text, source.substr(0, size), from, threshold);
            if (start != -1) {
                end = find_match(text, source.substr(source.size() - size),
                                 from + source.size() - size, threshold);
                if (end == -1 || start >= end) start = -1;
            }
        } else if (source.empty()) {
            start = static_cast<int64_t>(std::min(from, text.size()));
            loose = true;
        } else {
            start = find_match(text, source, from, threshold);
        }
        if (start == -1) {
            all = false;
            loose = true;
            delta += static_cast<int64_t>(p.length1) - static_cast<int64_t>(p.length2);
            continue;
        }
        // Drift adds up: each start2 counts the patches before as applied
        // at their own places.
        loose |= start != expected;
        delta += start - expected;
        const size_t at = static_cast<size_t>(start);
        const std::string found = end == -1 ? text.substr(at, source.size())
                                            : text.substr(at, static_cast<size_t>(end) + size - at);
        if (found == source) {
            text.replace(at, source.size(), text2(p.diffs));
            continue;
        }
        loose = true;
        dmp_diff *list =
            dmp_diff_compute(source.c_str(), found.c_str(), source.size(), found.size());
        Diffs diffs = read(list);
        dmp_diff_list_free(list);
        if (source.size() > size &&
            static_cast<double>(levenshtein(diffs)) / source.size() > options.delete_threshold) {
            all = false;
            delta += static_cast<int64_t>(p.length1) - static_cast<int64_t>(p.length2);
            continue;
        }
        diffs = shift_to_boundaries(diffs);
        // The found text rebuilt front to back: a deletion skips as many
        // bytes as the deleted ones span in it, up to text put right behind
        // them meanwhile, which stays; an insertion after an equality goes
        // where its place maps, one after another edit right behind that.
        std::string rebuilt;
        size_t copied = 0, in_source = 0;
        auto copy_to = [&](size_t to) {
            if (to > copied) rebuilt += found.substr(copied, to - copied);
            copied = std::max(copied, to);
        };
        int previous = DMP_DIFF_EQUAL;
        for (const Diff &d : p.diffs) {
            if (d.op == DMP_DIFF_INSERT) {
                if (previous == DMP_DIFF_EQUAL) copy_to(x_index(diffs, in_source));
                rebuilt += d.text;
            } else if (d.op == DMP_DIFF_DELETE) {
                copy_to(x_index(diffs, in_source));
                copied = std::max(copied, x_index(diffs, in_source + d.text.size(), true));
            }
            if (d.op != DMP_DIFF_INSERT) in_source += d.text.size();
            previous = d.op;
        }
        copy_to(found.size());
        text.replace(at, found.size(), rebuilt);
    }
    if (text.size() < 2 * padding.size() || !starts_with(text, padding) ||
        !ends_with(text, padding)) {
        all = false;
        return original;
    }
    std::string result = text.substr(padding.size(), text.size() - 2 * padding.size());
    if (loose && whole_characters(original) && !whole_characters(result)) {
        all = false;
        return original;
    }
    return result;
}

// Applies the patches from a to b to a text that changed meanwhile: the
// stated apply, and never a character cut in two.
void check_apply(FuzzedDataProvider &in)
{
    const char *letters[] = {"a", "b", " ", "\n", "\xC3\xA9", "\xC3\xA8", "\xE2\x82\xAC"};
    auto piece = [&] { return std::string(letters[in.ConsumeIntegralInRange<size_t>(0, 6)]); };
    std::string a;
    for (size_t n = in.ConsumeIntegralInRange<size_t>(0, 150); n > 0; n--)
        a += piece();
    // b and the changed text: a few edits of a each.
    auto edited = [&](std::string text) {
        for (size_t edits = in.ConsumeIntegralInRange<size_t>(0, 4); edits > 0; edits--) {
            size_t at = boundary(text, in.ConsumeIntegralInRange<size_t>(0, text.size()));
            size_t cut = boundary(text, std::min(text.size(),
                                                 at + in.ConsumeIntegralInRange<size_t>(0, 90))) -
                         at;
            std::string put;
            for (size_t n = in.ConsumeIntegralInRange<size_t>(0, 40); n > 0; n--)
                put += piece();
            text.replace(at, cut, put);
        }
        return text;
    };
    const std::string b = edited(a), changed = edited(a);
    dmp_options *defaults = dmp_options_new();
    dmp_options options = *defaults;
    free(defaults);
    const float thresholds[] = {0.0f, 0.1f, 0.3f, 0.5f, 0.8f, 1.0f};
    options.match_threshold = thresholds[in.ConsumeIntegralInRange<size_t>(0, 5)];
    options.delete_threshold = thresholds[in.ConsumeIntegralInRange<size_t>(0, 5)];
    const int margins[] = {4, 0, 1, 2, 8};
    options.patch_margin = margins[in.ConsumeIntegralInRange<size_t>(0, 4)];

    dmp_patch *made = dmp_make_patches(a.c_str(), b.c_str(), &options);
    unsigned char applied = 2;
    char *result = dmp_apply_patches(made, changed.c_str(), &applied, &options);
    bool all = false;
    std::string want = apply(made, changed, options, all);
    check(result && want == result && applied == (all ? 1 : 0));
    check(whole_characters(result));
    free(result);
    dmp_patch_list_free(made);
}

void check_patches(FuzzedDataProvider &in)
{
    const std::string a = pieces(in, 40), b = pieces(in, 40);
    dmp_options *options = dmp_options_new();
    const int margins[] = {4, 0, 1, 2, 8};
    options->patch_margin = margins[in.ConsumeIntegralInRange<size_t>(0, 4)];
    const size_t margin = static_cast<size_t>(options->patch_margin), size = 31;

    dmp_diff *diff_list = dmp_diff_texts(a.c_str(), b.c_str());
    diff_list = dmp_diff_drop_trivial_equalities(diff_list);
    diff_list = dmp_diff_keep_utf8_whole(diff_list);
    const Diffs diffs = read(diff_list);

    dmp_patch *made = dmp_make_patches(a.c_str(), b.c_str(), options);
    const Patches patches = read_patches(made);
    check(patches == make_patches(a, diffs, margin));
    // The clean-ups move edits by bytes; the edits still hold whole characters.
    for (const Patch &p : patches)
        for (const Diff &d : p.diffs)
            check(d.op == DMP_DIFF_EQUAL || whole_characters(d.text));
    check(apply_in_order(patches, a, true) == b);
    for (const Patch &p : patches)
        check(has_change(p) || (patches.size() == 1 && p.diffs.empty()));

    // Made from the diffs, with or without the source text: the same.
    dmp_patch *from_diffs = dmp_patch_make_from_diffs(diff_list, options);
    check(read_patches(from_diffs) == patches);
    dmp_patch_list_free(from_diffs);
    from_diffs = dmp_patch_make_from_text_and_diffs(a.c_str(), diff_list, options);
    check(read_patches(from_diffs) == patches);
    dmp_patch_list_free(from_diffs);
    dmp_diff_list_free(diff_list);

    dmp_patch *copy = dmp_patch_list_copy(made);
    check(read_patches(copy) == patches);

    // Split: every piece changes something and fits the pattern size, but
    // for a long deletion taken whole.
    dmp_patch *split = dmp_patch_split_max(copy, options);
    const Patches pieces_list = read_patches(split);
    dmp_patch_list_free(split);
    check(pieces_list == split_max(patches, margin));
    check(apply_in_order(pieces_list, a, false) == b);
    for (const Patch &p : pieces_list) {
        check(has_change(p) || p.diffs.empty());
        bool long_deletion = false;
        for (const Diff &d : p.diffs)
            long_deletion |= d.op == DMP_DIFF_DELETE && d.text.size() > 2 * size;
        check(p.length1 <= size || long_deletion);
    }

    // Padding: the margin's bytes 1, 2, ... at both ends of the text.
    copy = dmp_patch_list_copy(made);
    char *pad = dmp_patch_add_padding(copy, options);
    Patches padded = patches;
    const std::string padding = add_padding(padded, margin);
    check(pad && padding == pad);
    free(pad);
    check(read_patches(copy) == padded);
    check(apply_in_order(padded, padding + a + padding, false) == padding + b + padding);
    dmp_patch_list_free(copy);

    // Storage form: only changes, but the first patch's leading context of
    // at most 15 bytes.
    dmp_patch *compacted_list = dmp_patch_list_compact(dmp_patch_list_copy(made));
    const Patches compacted = read_patches(compacted_list);
    dmp_patch_list_free(compacted_list);
    check(compacted == compact(patches));
    check(apply_in_order(compacted, a, true) == b);
    for (size_t i = 0; i < compacted.size(); i++) {
        check(has_change(compacted[i]));
        for (size_t k = 0; k < compacted[i].diffs.size(); k++) {
            const Diff &d = compacted[i].diffs[k];
            if (d.op == DMP_DIFF_EQUAL) check(i == 0 && k == 0 && d.text.size() <= 15);
        }
    }

    // Patches of any diffs, as the undo history keeps them: split, padded
    // and compacted as the models say.
    Patches any(in.ConsumeIntegralInRange<size_t>(1, 3));
    for (Patch &p : any) {
        p.diffs = random_diffs(in);
        p.start1 = in.ConsumeIntegralInRange<uint64_t>(0, 40);
        p.start2 = in.ConsumeIntegralInRange<uint64_t>(0, 40);
        p.length1 = text1(p.diffs).size();
        p.length2 = text2(p.diffs).size();
    }
    dmp_patch *list = dmp_patch_split_max(patch_list_of(any), options);
    check(read_patches(list) == split_max(any, margin));
    dmp_patch_list_free(list);
    list = patch_list_of(any);
    Patches model = any;
    pad = dmp_patch_add_padding(list, options);
    check(pad && add_padding(model, margin) == pad && read_patches(list) == model);
    free(pad);
    dmp_patch_list_free(list);
    list = dmp_patch_list_compact(patch_list_of(any));
    check(read_patches(list) == compact(any));
    dmp_patch_list_free(list);

    // Applied to the unchanged source: the destination, every patch applied.
    unsigned char applied = 0;
    char *result = dmp_apply_patches(made, a.c_str(), &applied, options);
    check(result && b == result && applied == 1);
    free(result);
    dmp_patch_list_free(made);
    free(options);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        check_diffs(in);
        break;
    case 1:
        check_match(in);
        break;
    case 2:
        check_patches(in);
        break;
    default:
        check_apply(in);
        break;
    }
    return 0;
}
