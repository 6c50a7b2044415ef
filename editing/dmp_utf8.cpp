// Keeps multi-byte UTF-8 characters whole: a diff cut by bytes may split a
// character between an equality and an edit; the split bytes are moved into
// the edits (into both the deletion and the insertion, so that both texts
// stay as they were).
#include "editing/dmp_internal.hpp"

namespace dmp
{

namespace
{

bool starts_inside_char(const std::string &text)
{
    return !text.empty() && is_continuation(static_cast<unsigned char>(text[0]));
}

// Bytes of the last character of text when it may be cut: its trailing
// continuation bytes and the lead byte before them.
size_t trailing_partial(const std::string &text)
{
    size_t n = 0;
    while (n < text.size() &&
           is_continuation(static_cast<unsigned char>(text[text.size() - 1 - n])))
        n++;
    if (n < text.size() && static_cast<unsigned char>(text[text.size() - 1 - n]) >= 0xC0) n++;
    return n;
}

size_t leading_continuations(const std::string &text)
{
    size_t n = 0;
    while (n < text.size() && is_continuation(static_cast<unsigned char>(text[n])))
        n++;
    return n;
}

// A run of edits between two equalities, as one deletion and one insertion.
struct Run {
    std::string deleted, inserted;
};

} // namespace

bool whole_characters(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (n == 0 || n > text.size() - i) return false;
        for (size_t k = 1; k < n; k++)
            if (!is_continuation(static_cast<unsigned char>(text[i + k]))) return false;
        i += n;
    }
    return true;
}

void keep_utf8_whole(Diffs &diffs)
{
    // Regroup the list as equality, run, equality, run ... equality.
    std::vector<std::string> equalities(1);
    std::vector<Run> runs;
    bool in_run = false;
    for (Diff &d : diffs) {
        if (d.op == DMP_DIFF_EQUAL) {
            if (in_run) equalities.emplace_back();
            equalities.back() += d.text;
            in_run = false;
            continue;
        }
        if (!in_run) runs.emplace_back();
        in_run = true;
        (d.op == DMP_DIFF_DELETE ? runs.back().deleted : runs.back().inserted) += d.text;
    }
    if (in_run) equalities.emplace_back();
    bool leading_empty = !diffs.empty() && diffs.front().op == DMP_DIFF_EQUAL;
    bool trailing_empty = !diffs.empty() && diffs.back().op == DMP_DIFF_EQUAL;

    for (size_t r = 0; r < runs.size(); r++) {
        Run &run = runs[r];
        std::string &before = equalities[r], &after = equalities[r + 1];
        // A lone insertion or deletion that ends with the character cut
        // before it slides left over that character, as the merge clean-up
        // slides edits: it stays a pure edit, rather than one that deletes
        // and inserts again a neighbour nobody changed (which would undo a
        // concurrent change to that neighbour when a patch is applied).
        if (run.deleted.empty() != run.inserted.empty()) {
            std::string &edit = run.deleted.empty() ? run.inserted : run.deleted;
            size_t n = starts_inside_char(edit) ? trailing_partial(before) : 0;
            if (n && n <= edit.size() &&
                edit.compare(edit.size() - n, n, before, before.size() - n, n) == 0) {
                std::string part = before.substr(before.size() - n);
                before.erase(before.size() - n);
                after.insert(0, part);
                edit.erase(edit.size() - n);
                edit.insert(0, part);
            }
        }
        if (starts_inside_char(run.deleted) || starts_inside_char(run.inserted)) {
            size_t n = trailing_partial(before);
            std::string part = before.substr(before.size() - n);
            before.erase(before.size() - n);
            run.deleted.insert(0, part);
            run.inserted.insert(0, part);
        }
        size_t n = leading_continuations(after);
        if (n) {
            run.deleted += after.substr(0, n);
            run.inserted += after.substr(0, n);
            after.erase(0, n);
        }
    }

    // Rebuild; runs separated by an emptied equality join into one.
    Diffs out;
    for (size_t e = 0; e < equalities.size(); e++) {
        bool first = e == 0, last = e + 1 == equalities.size();
        bool keep = !equalities[e].empty() || (first && leading_empty) || (last && trailing_empty);
        if (keep) out.push_back({DMP_DIFF_EQUAL, equalities[e]});
        if (last) break;
        Run &run = runs[e];
        if (!keep && !out.empty() && out.back().op != DMP_DIFF_EQUAL) {
            // Join with the run before: its deletion and insertion grow.
            Diff *del = nullptr, *ins = nullptr;
            for (size_t k = out.size(); k-- > 0 && out[k].op != DMP_DIFF_EQUAL;)
                (out[k].op == DMP_DIFF_DELETE ? del : ins) = &out[k];
            if (!run.deleted.empty()) {
                if (del) {
                    del->text += run.deleted;
                } else {
                    // The run before ends with an edit and deleted nothing,
                    // so it inserted: the deletion goes in front of that.
                    size_t at = static_cast<size_t>(ins - out.data());
                    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at),
                               {DMP_DIFF_DELETE, run.deleted});
                    ins = &out[at + 1];
                }
            }
            if (!run.inserted.empty()) {
                if (ins)
                    ins->text += run.inserted;
                else
                    out.push_back({DMP_DIFF_INSERT, run.inserted});
            }
            continue;
        }
        if (!run.deleted.empty()) out.push_back({DMP_DIFF_DELETE, run.deleted});
        if (!run.inserted.empty()) out.push_back({DMP_DIFF_INSERT, run.inserted});
    }
    diffs = std::move(out);
}

} // namespace dmp
