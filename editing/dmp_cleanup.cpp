// Clean-ups of a raw diff: merging runs of edits, folding trivial equalities
// into the edits around them, and sliding single edits onto word and line
// boundaries where a reader expects them.
#include "editing/dmp_internal.hpp"

#include "markup/core/char_class.h"

namespace dmp
{

namespace
{

bool is_edit(const Diff &d)
{
    return d.op != DMP_DIFF_EQUAL;
}

bool starts_with(std::string_view text, std::string_view part)
{
    return text.substr(0, part.size()) == part;
}

bool ends_with(std::string_view text, std::string_view part)
{
    return text.size() >= part.size() && text.substr(text.size() - part.size()) == part;
}

// One pass that joins each run of edits between equalities into at most one
// deletion and one insertion, factoring their common affixes out into the
// equalities. Adjacent equalities are joined.
void merge_pass(Diffs &diffs)
{
    Diffs out;
    out.push_back({DMP_DIFF_EQUAL, ""});
    std::string deleted, inserted;
    bool has_deleted = false, has_inserted = false;
    auto flush = [&](std::string &next_equality) {
        if (has_deleted && has_inserted) {
            auto [prefix, suffix] = common_affixes(deleted, inserted);
            if (prefix) {
                out.back().text += inserted.substr(0, prefix);
                deleted.erase(0, prefix);
                inserted.erase(0, prefix);
            }
            if (suffix) {
                next_equality.insert(0, inserted.substr(inserted.size() - suffix));
                deleted.erase(deleted.size() - suffix);
                inserted.erase(inserted.size() - suffix);
            }
        }
        if (!deleted.empty()) out.push_back({DMP_DIFF_DELETE, deleted});
        if (!inserted.empty()) out.push_back({DMP_DIFF_INSERT, inserted});
        deleted.clear();
        inserted.clear();
        has_deleted = has_inserted = false;
    };
    for (Diff &d : diffs) {
        if (d.op == DMP_DIFF_DELETE) {
            deleted += d.text;
            has_deleted = true;
        } else if (d.op == DMP_DIFF_INSERT) {
            inserted += d.text;
            has_inserted = true;
        } else if (!d.text.empty()) { // an empty equality does not end a run
            flush(d.text);
            if (out.back().op == DMP_DIFF_EQUAL)
                out.back().text += d.text;
            else
                out.push_back(std::move(d));
        }
    }
    std::string tail;
    flush(tail);
    if (out.back().op == DMP_DIFF_EQUAL)
        out.back().text += tail;
    else
        out.push_back({DMP_DIFF_EQUAL, tail});
    diffs = std::move(out);
}

// Slides single edits over a whole neighbouring equality where that removes
// the equality; true when anything moved. The empty equalities at the ends of
// the list stand for no neighbour at all.
bool slide_pass(Diffs &diffs)
{
    bool changed = false;
    for (size_t i = 1; i + 1 < diffs.size(); i++) {
        Diff &prev = diffs[i - 1], &edit = diffs[i], &next = diffs[i + 1];
        // The merge pass joined adjacent equalities, and no slide puts two
        // side by side: between two equalities there is always an edit.
        if (prev.op != DMP_DIFF_EQUAL || next.op != DMP_DIFF_EQUAL) continue;
        if (prev.text.empty() || next.text.empty()) continue;
        if (ends_with(edit.text, prev.text)) {
            edit.text = prev.text + edit.text.substr(0, edit.text.size() - prev.text.size());
            next.text = prev.text + next.text;
            diffs.erase(diffs.begin() + static_cast<std::ptrdiff_t>(i - 1));
            changed = true;
        } else if (starts_with(edit.text, next.text)) {
            prev.text += next.text;
            edit.text = edit.text.substr(next.text.size()) + next.text;
            diffs.erase(diffs.begin() + static_cast<std::ptrdiff_t>(i + 1));
            changed = true;
        }
    }
    return changed;
}

} // namespace

void merge_runs(Diffs &diffs)
{
    do {
        merge_pass(diffs);
    } while (slide_pass(diffs));
}

void drop_trivial_equalities(Diffs &diffs)
{
    bool changed = false;
    std::vector<size_t> equalities; // indexes of the equalities seen
    const std::string *last_equality = nullptr;
    size_t inserted_before = 0, deleted_before = 0, inserted_after = 0, deleted_after = 0;
    size_t i = (!diffs.empty() && diffs[0].op == DMP_DIFF_EQUAL && diffs[0].text.empty()) ? 1 : 0;
    while (i < diffs.size()) {
        if (diffs[i].op == DMP_DIFF_EQUAL) {
            equalities.push_back(i);
            inserted_before = inserted_after;
            deleted_before = deleted_after;
            inserted_after = deleted_after = 0;
            last_equality = &diffs[i].text;
            i++;
            continue;
        }
        if (diffs[i].op == DMP_DIFF_INSERT)
            inserted_after += diffs[i].text.size();
        else
            deleted_after += diffs[i].text.size();
        if (last_equality && !last_equality->empty() &&
            last_equality->size() <= std::max(inserted_before, deleted_before) &&
            last_equality->size() <= std::max(inserted_after, deleted_after)) {
            // The equality is shorter than the edits on both sides: make it part of them.
            size_t at = equalities.back();
            std::string text = diffs[at].text;
            diffs[at] = {DMP_DIFF_DELETE, text};
            diffs.insert(diffs.begin() + static_cast<std::ptrdiff_t>(at + 1),
                         {DMP_DIFF_INSERT, text});
            equalities.pop_back();
            if (!equalities.empty()) equalities.pop_back();
            i = equalities.empty() ? 0 : equalities.back();
            inserted_before = deleted_before = inserted_after = deleted_after = 0;
            last_equality = nullptr;
            changed = true;
            // Resume at the equality before (re-pushed when reached) or at the start.
            if (!equalities.empty()) equalities.pop_back();
            continue;
        }
        i++;
    }
    if (changed) merge_runs(diffs);
    shift_to_boundaries(diffs);
}

void shift_to_boundaries(Diffs &diffs)
{
    for (size_t i = 1; i + 1 < diffs.size(); i++) {
        Diff &prev = diffs[i - 1], &edit = diffs[i], &next = diffs[i + 1];
        if (prev.op != DMP_DIFF_EQUAL || next.op != DMP_DIFF_EQUAL || !is_edit(edit)) continue;

        // The three texts laid end to end; the edit is the window [begin, begin + n).
        std::string all = prev.text + edit.text + next.text;
        std::string_view s = all;
        const size_t n = edit.text.size();
        size_t begin = prev.text.size() - common_suffix(prev.text, edit.text);
        auto score = [&](size_t b) {
            return boundary_score(s.substr(0, b), s.substr(b, n)) +
                   boundary_score(s.substr(b, n), s.substr(b + n));
        };
        size_t best = begin;
        int best_score = score(begin);
        while (n && begin + n < s.size() && s[begin] == s[begin + n]) {
            begin++;
            int sc = score(begin);
            if (sc >= best_score) {
                best_score = sc;
                best = begin;
            }
        }
        if (best == prev.text.size()) continue;
        prev.text = all.substr(0, best);
        edit.text = all.substr(best, n);
        next.text = all.substr(best + n);
    }
}

bool blank_line_end(std::string_view text)
{
    // "\n\n" or "\n\r\n" at the end.
    size_t n = text.size();
    if (n >= 2 && text[n - 1] == '\n' && text[n - 2] == '\n') return true;
    return n >= 3 && text[n - 1] == '\n' && text[n - 2] == '\r' && text[n - 3] == '\n';
}

bool blank_line_start(std::string_view text)
{
    // An optional CR, a LF, an optional CR, a LF.
    size_t i = 0;
    if (i < text.size() && text[i] == '\r') i++;
    if (i >= text.size() || text[i] != '\n') return false;
    i++;
    if (i < text.size() && text[i] == '\r') i++;
    return i < text.size() && text[i] == '\n';
}

int boundary_score(std::string_view left, std::string_view right)
{
    if (left.empty() || right.empty()) return 6;
    unsigned char c1 = static_cast<unsigned char>(left.back());
    unsigned char c2 = static_cast<unsigned char>(right.front());
    bool other1 = !char_is_alphanumeric(c1), other2 = !char_is_alphanumeric(c2);
    bool space1 = char_is_whitespace_or_line_ending(c1);
    bool space2 = char_is_whitespace_or_line_ending(c2);
    bool break1 = char_is_line_ending(c1), break2 = char_is_line_ending(c2);
    if ((break1 && blank_line_end(left)) || (break2 && blank_line_start(right))) return 5;
    if (break1 || break2) return 4;
    if (other1 && !space1 && space2) return 3;
    if (space1 || space2) return 2;
    if (other1 || other2) return 1;
    return 0;
}

} // namespace dmp

using namespace dmp;

namespace
{

dmp_diff *cleaned(dmp_diff *list, void (*clean)(Diffs &))
{
    return guarded<dmp_diff *>(list, [&] {
        Diffs diffs = diffs_from_list(list);
        clean(diffs);
        dmp_diff *result = list_from_diffs(diffs);
        dmp_diff_list_free(list);
        return result;
    });
}

} // namespace

extern "C" {

dmp_diff *dmp_diff_merge_runs(dmp_diff *list)
{
    return cleaned(list, merge_runs);
}

dmp_diff *dmp_diff_drop_trivial_equalities(dmp_diff *list)
{
    return cleaned(list, drop_trivial_equalities);
}

dmp_diff *dmp_diff_shift_to_boundaries(dmp_diff *list)
{
    return cleaned(list, shift_to_boundaries);
}

dmp_diff *dmp_diff_keep_utf8_whole(dmp_diff *list)
{
    return cleaned(list, keep_utf8_whole);
}

int dmp_boundary_score(const char *left, const char *right)
{
    return boundary_score(left ? left : "", right ? right : "");
}

int dmp_blank_line_start(const char *text)
{
    return text && blank_line_start(text);
}

int dmp_blank_line_end(const char *text)
{
    return text && blank_line_end(text);
}

} // extern "C"
