// Drives typing, deleting, replacing, recorded edits with their own kind and
// selection, undo and redo (with kind masks), coalescing levels, mode
// switches, marks, collapses and resets against a plain model of the undo
// list, and checks after every step that the list (each entry's patches,
// kind, ranges and undo links, the current entry), the description, both
// gates, the text and the last edit ranges are the model's.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "editing/dmp.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "editing/vx_text.h"

#include "fuzz/vexlo_support.hpp"

namespace
{
using fuzz_support::boundary;
using fuzz_support::text_of;

constexpr range kNone{VX_NONE, VX_NONE};
// Both the removed text and the inserted text must be longer than this for the edit to be stored
// as a compacted diff. Otherwise it is one patch with its common prefix and suffix trimmed. The
// driver also skips long edits that change nothing.
constexpr uint64_t kLong = 50;            // both sides longer: the edit is stored as a diff
// Only the last kContext bytes of a leading equality are kept. For example, a leading equality of
// 40 bytes is cut by 25, so the patch starts 25 bytes later with 15 bytes of context.
constexpr size_t kContext = 15;           // leading context the stored diff keeps
// The change text is cut at this many bytes, and "..." is added when it was longer.
constexpr size_t kDescribe = 60;          // bytes of an entry's change the description shows
// may_merge rejects a patch whose sides exceed this many bytes, so only edits of about one
// character take part in coalescing.
constexpr uint64_t kLongestCharacter = 4; // bytes of a UTF-8 sequence

// Prints the cause and traps, so the fuzzer records a crash. Being noreturn lets position() end
// without a return after its last call.
[[noreturn]] void fail(const char *what)
{
    fprintf(stderr, "history model: %s\n", what);
    __builtin_trap();
}

struct Diff {
    int op;
    std::string text;
    bool operator==(const Diff &) const = default;
};

// start1 and length1 place the patch in the text it applies to; start2 and length2 place it in the
// text it produces. compare_patch checks all four against the library's patch.
struct Patch {
    std::vector<Diff> diffs;
    uint64_t start1 = 0, start2 = 0, length1 = 0, length2 = 0;
    bool operator==(const Patch &) const = default;
};

// id names an entry across removals, because indices shift when an entry is erased. undoes and
// undone_by hold ids, with -1 for no link, and compare maps them to positions through index_of.
struct Entry {
    int id;
    std::vector<Patch> patches;
    uint64_t kind = 0;
    int undoes = -1, undone_by = -1; // entry ids
    range before = kNone, after = kNone;
    // The texts before and after the entry's edits, when they are one run.
    bool known = false;
    // known turns false when fold joins two entries whose texts do not chain. apply_checked only
    // trusts was and now while known holds.
    std::string was, now;
};

// The changed span an applied entry reports.
struct Span {
    // Compared with the outputs of the step calls and copied into the last edit ranges after an
    // undo or redo.
    uint64_t location, old_length, new_length;
};

// True for UTF-8 continuation bytes (bit pattern 10xxxxxx). These are used to count characters and
// to widen spans to whole characters.
bool continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// may_merge merges only when level is at least this class. Letters, digits and lead bytes above
// 0x7E are 0. Spaces, tabs and most other punctuation are 2; sentence marks are 3; line ends are
// 255. So level 1 joins only words, level 3 also joins across punctuation, and a level of -1 never
// joins.
int coalesce_class(const std::string &text)
{
    const unsigned char c = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
    if (c == '\n' || c == '\r') return 255;
    if (c == '!' || c == '.' || c == ':' || c == ';' || c == '?') return 3;
    if (c == '\t' || c == ' ' || (c >= 0x22 && c <= 0x2D) || c == 0x2F ||
        (c >= 0x3C && c <= 0x3E) || c == 0x40 || (c >= 0x5B && c <= 0x60) ||
        (c >= 0x7B && c <= 0x7E))
        return 2;
    return 0;
}

// Characters on one side of a patch: the old bytes (delete) or the new ones
// (insert), equalities on both. A keystroke is one, whatever its length.
size_t characters(const Patch &p, int side)
{
    size_t n = 0;
    // Counts lead bytes only, so "\xC3\xA9" counts as one character.
    for (const Diff &d : p.diffs)
        if (d.op == side || d.op == DMP_DIFF_EQUAL)
            n += static_cast<size_t>(std::count_if(d.text.begin(), d.text.end(),
                                                   [](char c) { return !continuation(c); }));
    return n;
}

// Overlap of half-open ranges. Ranges that only touch, such as {2,3} and {5,1}, do not intersect.
bool intersects(range a, range b)
{
    return b.location < a.location + a.length && a.location < b.location + b.length;
}

// A plain copy of the undo list. Entries are kept in the same order as the context's linked list,
// and current is an index into that list.
struct Model {
    std::string text;
    std::vector<Entry> list;
    // Stays -1 until reset pushes the root entry. push clears the list while current is negative.
    long current = -1;
    int level = 0;
    bool history = false;
    int next_id = 0;
    range last_before = kNone, last_after = kNone, last_selection = kNone;
    // Holds what fuzz_support::typed_byte gives for a replace, and 0 after an undo or redo.
    unsigned char last_typed = 0;

    // A linear search by id. Returns -1 for an entry that has since been removed.
    long index_of(int id) const
    {
        for (size_t i = 0; i < list.size(); i++)
            if (list[i].id == id) return static_cast<long>(i);
        return -1;
    }

    // Removes entry i; links to it are cleared and current follows.
    void remove(size_t i)
    {
        // The id is taken before the erase so that links can still be cleared by it. If current
        // pointed at or past the removed entry it steps back: removing index 3 while current is 3
        // leaves current at 2.
        const int id = list[i].id;
        list.erase(list.begin() + static_cast<long>(i));
        for (Entry &e : list) {
            if (e.undoes == id) e.undoes = -1;
            if (e.undone_by == id) e.undone_by = -1;
        }
        if (current >= static_cast<long>(i)) current--;
    }

    // Joins neighbouring patches in two cases. The first is when b starts where a's new text ends,
    // as in typing forward. The second is when both are pure deletions and a starts where b ends,
    // as in backspacing. For example, a deletes at 10 and b deletes at 9: they become one patch at
    // 9 with b's diffs first and length1 2.
    static void merge_patches(Entry &e)
    {
        size_t i = 0;
        while (i + 1 < e.patches.size()) {
            Patch &a = e.patches[i];
            const Patch &b = e.patches[i + 1];
            if (b.start1 == a.start2 + a.length2) {
                a.diffs.insert(a.diffs.end(), b.diffs.begin(), b.diffs.end());
            } else if (a.length2 == 0 && b.length2 == 0 && a.start2 == b.start1 + b.length1) {
                std::vector<Diff> diffs = b.diffs;
                diffs.insert(diffs.end(), a.diffs.begin(), a.diffs.end());
                a.diffs = diffs;
                a.start1 = b.start1;
                a.start2 = b.start2;
            } else {
                // After a join, i stays put so the merged patch can absorb the next one too.
                i++;
                continue;
            }
            a.length1 += b.length1;
            a.length2 += b.length2;
            e.patches.erase(e.patches.begin() + static_cast<long>(i) + 1);
        }
    }

    // Entry i's patches and final selection go to the entry before it.
    void fold(size_t i)
    {
        // v takes the later entry's patches and final selection. v.known survives only if v's
        // after-text is exactly the later entry's before-text.
        Entry &v = list[i - 1];
        v.patches.insert(v.patches.end(), list[i].patches.begin(), list[i].patches.end());
        merge_patches(v);
        v.after = list[i].after;
        v.known = v.known && list[i].known && v.now == list[i].was;
        v.now = list[i].now;
        remove(i);
    }

    // Decides whether entry p folds into entry p-1. The later entry must be one patch of at most
    // one character per side, with the same kind, and no undo links on either entry. Its first
    // diff's class must be within level, and its op must match one of v's ops. Finally it must
    // continue at v's end or delete right beside it.
    bool may_merge(size_t p) const
    {
        if (p == 0) return false;
        const Entry &e = list[p], &v = list[p - 1];
        if (e.patches.size() != 1) return false;
        const Patch &f = e.patches[0];
        if (f.length1 > kLongestCharacter || f.length2 > kLongestCharacter ||
            characters(f, DMP_DIFF_DELETE) > 1 || characters(f, DMP_DIFF_INSERT) > 1 ||
            f.diffs.empty())
            return false;
        // The root entry has no patches, so nothing ever folds into it.
        if (v.patches.empty() || v.kind != e.kind) return false;
        // An undo of history mode keeps its links, so linked entries stay apart.
        if (v.undoes >= 0 || v.undone_by >= 0 || e.undoes >= 0 || e.undone_by >= 0) return false;
        const Diff &first = f.diffs[0];
        if (level < coalesce_class(first.text)) return false;
        const Patch &last = v.patches.back();
        // Both ends of v are checked because a recorded deletion ends with an empty insert diff.
        // Its delete op shows only in the first diff.
        const bool same_op = (!last.diffs.empty() && last.diffs.back().op == first.op) ||
                             (!v.patches[0].diffs.empty() && v.patches[0].diffs[0].op == first.op);
        if (!same_op) return false;
        // end is the point just past v's last insertion, measured from that patch's start1.
        const uint64_t end = last.start1 + last.length2;
        // Typing straight on at that point. For example, 'a' inserted at 4 gives end 5, and 'b'
        // typed at 5 merges.
        if (f.start1 == end) return true;
        // Deleting the character before that point, or the one after the
        // character there (in the text before the edit, the one recorded).
        uint64_t next = end + 1;
        while (next < text.size() && continuation(text[next]))
            next++;
        return first.op == DMP_DIFF_DELETE && (f.start1 + f.length1 == end || f.start1 == next);
    }

    void coalesce()
    {
        // Level 0 turns coalescing off. With no current entry there is nothing to merge into.
        if (level == 0 || current < 0) return;
        size_t p = static_cast<size_t>(current);
        // Each fold makes the merged entry the new candidate one place lower. The loop stops once
        // that entry exceeds the one-character limits.
        while (may_merge(p)) {
            fold(p);
            p--;
        }
    }

    // Returns the current entry's index after the push.
    long push(std::vector<Patch> patches, uint64_t kind, range before, range after,
              const std::string &was, const std::string &now, bool coalescing = true)
    {
        // Every new entry starts with no undo links and is marked known, with the texts it was
        // given.
        Entry e{next_id++, std::move(patches), kind, -1, -1, before, after, true, was, now};
        // Outside history mode, entries after current are dropped, so a new edit discards the redo
        // tail. In history mode they stay.
        if (current < 0) {
            list.clear();
        } else if (!history) {
            while (static_cast<long>(list.size()) > current + 1)
                remove(list.size() - 1);
        }
        list.push_back(std::move(e));
        current = static_cast<long>(list.size()) - 1;
        // An undo pushed in history mode passes false here, so it is never folded.
        if (coalescing) coalesce();
        return current;
    }

    // The stored form of a long edit: changes only, the first patch with at
    // most kContext bytes of leading context, split at every equality.
    static std::vector<Patch> compact(const std::vector<Diff> &diffs, uint64_t location)
    {
        // Builds patches from a diff list. at follows the position in the new text: equalities and
        // insertions advance it, deletions do not. For example, EQUAL of 20 bytes, DELETE "x",
        // INSERT "y", EQUAL "zz" at 100 gives one patch at 105 with lengths 16 and 16. The
        // trailing "zz" piece holds no change, so it is dropped.
        std::vector<Patch> out;
        Patch piece;
        bool changes = false;
        uint64_t at = location; // destination position
        // A piece is emitted only if it holds a change, so pieces made of equalities alone never
        // become patches.
        auto emit = [&] {
            if (changes) out.push_back(piece);
            piece = Patch();
            changes = false;
        };
        piece.start1 = piece.start2 = location;
        for (size_t i = 0; i < diffs.size(); i++) {
            const Diff &d = diffs[i];
            const uint64_t n = d.text.size();
            if (d.op == DMP_DIFF_EQUAL) {
                if (i == 0) {
                    // An equality of 15 bytes or fewer is kept whole (cut 0).
                    const size_t cut = n > kContext ? n - kContext : 0;
                    piece.start1 = piece.start2 = location + cut;
                    piece.diffs.push_back(Diff{d.op, d.text.substr(cut)});
                    piece.length1 = piece.length2 = n - cut;
                    at += n;
                } else if (n > 0) {
                    // A later equality closes the current piece, and the next piece starts just
                    // past it.
                    emit();
                    at += n;
                    piece.start1 = piece.start2 = at;
                }
                continue;
            }
            piece.diffs.push_back(d);
            changes = true;
            if (d.op == DMP_DIFF_DELETE) {
                piece.length1 += n;
            } else {
                piece.length2 += n;
                at += n;
            }
        }
        emit();
        return out;
    }

    void record(uint64_t location, uint64_t length, const std::string &inserted, uint64_t kind,
                range before, range after)
    {
        // A range that starts past the end records nothing; one that runs past the end is cut back
        // to the end.
        if (location > text.size()) return;
        length = std::min<uint64_t>(length, text.size() - location);
        const std::string old = text.substr(location, length);
        // Patches keep NUL-ended texts: such an edit restarts the history.
        if (old.find('\0') != std::string::npos || inserted.find('\0') != std::string::npos) {
            reset();
            return;
        }
        std::vector<Patch> patches;
        if (length > kLong && inserted.size() > kLong) {
            dmp_diff *list =
                dmp_diff_texts_counted(old.data(), inserted.data(), old.size(), inserted.size());
            std::vector<Diff> diffs;
            for (const dmp_diff *d = list; d; d = d->next)
                diffs.push_back(Diff{d->op, d->text});
            dmp_diff_list_free(list);
            patches = compact(diffs, location);
        } else {
            // Only the short branch can see a null edit, and it records nothing for one.
            if (length == 0 && inserted.empty()) return;
            // The suffix is limited so it cannot overlap the prefix. For old "abc" and inserted
            // "abXc", the prefix is 2 and the suffix is 1, giving a patch at location+2 that
            // deletes nothing and inserts "X".
            size_t prefix = 0, suffix = 0;
            while (prefix < old.size() && prefix < inserted.size() &&
                   old[prefix] == inserted[prefix])
                prefix++;
            while (suffix < old.size() - prefix && suffix < inserted.size() - prefix &&
                   old[old.size() - 1 - suffix] == inserted[inserted.size() - 1 - suffix])
                suffix++;
            Patch p;
            p.start1 = p.start2 = location + prefix;
            p.length1 = old.size() - prefix - suffix;
            p.length2 = inserted.size() - prefix - suffix;
            if (p.length1) p.diffs.push_back(Diff{DMP_DIFF_DELETE, old.substr(prefix, p.length1)});
            // The insert diff is pushed even when empty. So a pure deletion carries a delete diff
            // followed by an empty insert diff.
            p.diffs.push_back(Diff{DMP_DIFF_INSERT, inserted.substr(prefix, p.length2)});
            patches.push_back(p);
        }
        // The entry's after-text is computed here, and the model's own text changes later in
        // replace.
        std::string now = text;
        now.replace(location, length, inserted);
        push(std::move(patches), kind, before, after, text, now);
    }

    // vx_replace with no typing handler, recording when asked.
    void replace(uint64_t location, uint64_t length, const std::string &inserted, bool recorded)
    {
        // A plain replace records its range as the before range and no after selection.
        if (recorded)
            record(location, length, inserted, VX_HISTORY_EDIT, range{location, length}, kNone);
        text.replace(location, length, inserted);
        last_before = range{location, length};
        last_after = range{location, inserted.size()};
        // The selection collapses to the point just after the inserted bytes.
        last_selection = range{location + inserted.size(), 0};
        last_typed = fuzz_support::typed_byte(inserted);
    }

    // Swaps both ranges and both texts. It also reverses the patch order, so later patches are
    // undone first while earlier positions still hold. The kind is left at 0 because undo sets it
    // when pushing.
    static Entry inverted(const Entry &e)
    {
        Entry inverse{-1, {}, 0, -1, -1, e.after, e.before, e.known, e.now, e.was};
        for (auto p = e.patches.rbegin(); p != e.patches.rend(); ++p) {
            Patch q;
            q.start1 = p->start2;
            q.start2 = p->start1;
            q.length1 = p->length2;
            q.length2 = p->length1;
            for (const Diff &d : p->diffs)
                q.diffs.push_back(Diff{4 - d.op, d.text});
            inverse.patches.push_back(q);
        }
        return inverse;
    }

    // Applies the entry; false, with nothing changed, when a patch does not
    // find the bytes it deletes or keeps.
    bool apply(const Entry &e, Span &span)
    {
        // The work happens on a copy, so a patch that fails leaves the text untouched. first
        // starts at the text's end and drops to the lowest patch start.
        std::string scratch = text;
        uint64_t first = text.size();
        for (const Patch &p : e.patches) {
            // The first pass checks that every equality and deletion finds its bytes at source in
            // the text as changed so far.
            if (p.start1 > scratch.size()) return false;
            uint64_t source = p.start1;
            for (const Diff &d : p.diffs) {
                if (d.op == DMP_DIFF_INSERT) continue;
                if (source > scratch.size() || d.text.size() > scratch.size() - source ||
                    scratch.compare(source, d.text.size(), d.text) != 0)
                    return false;
                source += d.text.size();
            }
            // The second pass applies the patch. A deletion erases without moving at, an insertion
            // inserts and moves past its bytes, and an equality only moves.
            uint64_t at = p.start1;
            for (const Diff &d : p.diffs) {
                if (d.op == DMP_DIFF_DELETE) {
                    scratch.erase(at, d.text.size());
                } else {
                    if (d.op == DMP_DIFF_INSERT) scratch.insert(at, d.text);
                    at += d.text.size();
                }
            }
            first = std::min(first, p.start1);
        }
        // Trims the common tail of the old and new texts. For "abcd" turned into "abXd" by a patch
        // at 2, the suffix is 1 and the span is {2,1,1}.
        uint64_t suffix = 0;
        while (suffix < text.size() - first && suffix < scratch.size() - first &&
               text[text.size() - 1 - suffix] == scratch[scratch.size() - 1 - suffix])
            suffix++;
        span = Span{first, text.size() - first - suffix, scratch.size() - first - suffix};
        // The span reported covers whole characters.
        while (span.location > 0 && continuation(text[span.location])) {
            span.location--;
            span.old_length++;
            span.new_length++;
        }
        while (span.location + span.old_length < text.size() &&
               continuation(text[span.location + span.old_length])) {
            span.old_length++;
            span.new_length++;
        }
        text = scratch;
        // For an inverse, after holds the undone entry's before range, so an undo restores the
        // earlier selection.
        last_selection = e.after;
        return true;
    }

    // An entry applied to the text it was made to turn into another must
    // give exactly that other text.
    bool apply_checked(const Entry &e, Span &span)
    {
        // A mismatch is treated as an error only when the entry is known and the text is exactly
        // the one it was made from.
        const bool sure = e.known && text == e.was;
        const bool applied = apply(e, span);
        if (sure && (!applied || text != e.now))
            fail("an entry does not turn its text into the next");
        return applied;
    }

    // Entry i is blocked when a later entry without undo links touches the new text of one of i's
    // patches. Entries with links, and the last entry, are never blocked. Each span is shifted by
    // later patches that start at or before it.
    bool overlapped(size_t i) const
    {
        const Entry &e = list[i];
        if (e.undoes >= 0 || e.undone_by >= 0 || i + 1 == list.size()) return false;
        for (const Patch &p : e.patches) {
            range span{p.start1, p.length2};
            for (size_t j = i + 1; j < list.size(); j++) {
                if (list[j].undoes >= 0 || list[j].undone_by >= 0) continue;
                for (const Patch &s : list[j].patches) {
                    if (intersects(range{s.start1, s.length1}, span)) return true;
                    // The addition is unsigned, so a shrinking patch subtracts by wrap-around. For
                    // example, a span at 20 with a patch at 5 that turns 3 bytes into 1 moves to
                    // 18.
                    if (s.start1 <= span.location) span.location += s.length2 - s.length1;
                }
            }
        }
        return false;
    }

    // Mask 0 matches every kind.
    static bool shares(const Entry &e, uint64_t mask) { return mask == 0 || (e.kind & mask) != 0; }

    // The root entry at index 0 can never be undone. Outside history mode only the current entry
    // is asked. In history mode, any unblocked entry from current back to 1 that shares the mask
    // opens the gate.
    bool can_undo(uint64_t mask) const
    {
        if (current <= 0) return false;
        if (!history) return shares(list[static_cast<size_t>(current)], mask);
        for (long i = current; i > 0; i--)
            if (shares(list[static_cast<size_t>(i)], mask) && !overlapped(static_cast<size_t>(i)))
                return true;
        return false;
    }

    // In history mode only entries that have been undone, and so carry an undone_by link, can be
    // redone.
    bool can_redo(uint64_t mask) const
    {
        if (current < 0) return false;
        for (size_t i = static_cast<size_t>(current) + 1; i < list.size(); i++)
            if (shares(list[i], mask) && !overlapped(i) && (!history || list[i].undone_by >= 0))
                return true;
        return false;
    }

    bool undo(uint64_t mask, Span &span)
    {
        // The span is zeroed first, so a refused step reports zeros.
        span = Span{0, 0, 0};
        if (!can_undo(mask)) return false;
        const Entry undone = list[static_cast<size_t>(current)];
        // The id of the entry before the undone one is taken now, because push in history mode
        // moves current to the new last entry.
        const int before_id = list[static_cast<size_t>(current) - 1].id;
        const Entry inverse = inverted(undone);
        const std::string was = text;
        if (!apply_checked(inverse, span)) return false;
        if (history) {
            // An undo is an entry of its own: it never coalesces.
            const long at = push(inverse.patches, undone.kind | VX_HISTORY_INVERSE, inverse.before,
                                 inverse.after, was, text, false);
            // The undo entry and the entry it undid point at each other. This keeps both out of
            // coalescing and out of overlap checks.
            list[static_cast<size_t>(at)].undoes = undone.id;
            Entry &taken = list[static_cast<size_t>(index_of(undone.id))];
            taken.undone_by = list[static_cast<size_t>(at)].id;
        }
        // current returns to the entry before the undone one, even though the undo entry was
        // appended at the end.
        current = index_of(before_id);
        return true;
    }

    bool redo(uint64_t mask, Span &span)
    {
        span = Span{0, 0, 0};
        if (!can_redo(mask)) return false;
        const size_t redone = static_cast<size_t>(current) + 1;
        if (!apply_checked(list[redone], span)) return false;
        const size_t last = list.size() - 1;
        // Redoing an entry whose undo is the last entry drops that undo entry and clears both
        // links. The list then looks as it did before the undo.
        if (history && last != redone && list[redone].undone_by == list[last].id) {
            list[redone].undone_by = -1;
            list[last].undoes = -1;
            remove(last);
        }
        current++;
        return true;
    }

    // Folds every entry after the mark up to last into the one after the
    // mark; returns its index, or -1 when the mark is not before last.
    long collapse(long mark, long last)
    {
        if (mark < 0 || last < 0 || mark >= last) return -1;
        for (long i = last; i > mark + 1; i--)
            fold(static_cast<size_t>(i));
        return mark + 1;
    }

    // Leaves a single root entry with no patches and a before range of {0,0}. push clears the list
    // because current is -1.
    void reset()
    {
        list.clear();
        current = -1;
        push({}, VX_HISTORY_ROOT, range{0, 0}, kNone, text, text);
    }

    // Writes each patch in CriticMarkup notation. Equalities count on both sides, so a patch with
    // context reads as a substitution. For example, EQUAL "ab" and DELETE "c" gives {~~abc~>ab~~}.
    std::string critic(const Entry &e) const
    {
        std::string out;
        for (const Patch &p : e.patches) {
            std::string old, now;
            for (const Diff &d : p.diffs) {
                if (d.op != DMP_DIFF_INSERT) old += d.text;
                if (d.op != DMP_DIFF_DELETE) now += d.text;
            }
            if (!old.empty() && !now.empty())
                out += "{~~" + old + "~>" + now + "~~}";
            else if (!old.empty())
                out += "{--" + old + "--}";
            else if (!now.empty())
                out += "{++" + now + "++}";
        }
        return out;
    }
};

// Walks the context's list through its next links, failing when any previous link does not point
// to the entry just visited.
std::vector<const vx_history_entry *> entries_of(const Vexlo *ctx)
{
    std::vector<const vx_history_entry *> out;
    const vx_history_entry *previous = nullptr;
    for (const vx_history_entry *e = ctx->history_root; e; e = e->next) {
        if (e->previous != previous) fail("a previous link is wrong");
        out.push_back(e);
        previous = e;
    }
    return out;
}

// Null maps to -1, and a pointer that is not in the list fails the run.
long position(const std::vector<const vx_history_entry *> &entries, const vx_history_entry *e)
{
    if (!e) return -1;
    for (size_t i = 0; i < entries.size(); i++)
        if (entries[i] == e) return static_cast<long>(i);
    fail("a link points outside the list");
}

// Compares starts and lengths, then each diff's op and text in order, then the diff count.
void compare_patch(const dmp_patch *p, const Patch &m)
{
    if (p->start1 != m.start1 || p->start2 != m.start2 || p->length1 != m.length1 ||
        p->length2 != m.length2)
        fail("patch starts or lengths differ");
    size_t k = 0;
    for (const dmp_diff *d = p->diffs; d; d = d->next, k++)
        if (k >= m.diffs.size() || d->op != m.diffs[k].op || m.diffs[k].text != d->text)
            fail("patch diffs differ");
    if (k != m.diffs.size()) fail("patch diff count differs");
}

// The description, each line's clock value aside.
void compare_description(Vexlo *ctx, const Model &m)
{
    char *text = vx_history_describe(ctx);
    // A null description counts as empty text.
    const std::string got = text ? text : "";
    free(text);
    size_t at = 0;
    // Lines run from the newest entry to the oldest. Each line is the current marker, then the
    // overlap or plain mark, then the cut change text and the kind in parentheses.
    for (size_t i = m.list.size(); i-- > 0;) {
        std::string line = static_cast<long>(i) == m.current ? "* " : "  ";
        line += m.overlapped(i) ? "X " : "\xE2\x80\xA2 ";
        const std::string change = m.critic(m.list[i]);
        line += change.substr(0, kDescribe);
        if (change.size() > kDescribe) line += "...";
        line += " (" + std::to_string(m.list[i].kind) + ")[";
        if (got.compare(at, line.size(), line) != 0) fail("description line differs");
        at += line.size();
        // The clock must be one or more digits and nothing else before "]\n".
        const size_t close = got.find("]\n", at);
        if (close == std::string::npos || close == at ||
            got.find_first_not_of("0123456789", at) != close)
            fail("description clock differs");
        at = close + 2;
    }
    if (at != got.size()) fail("description has extra lines");
}

void compare(Vexlo *ctx, const Model &m)
{
    // Checks the text first, then the list's order, length and current entry. It then checks each
    // entry's kind, ranges, links and patches, followed by the last edit state, both gates for
    // every single-bit mask and mask 0, and finally the description.
    if (text_of(ctx) != m.text) fail("text differs");
    const auto entries = entries_of(ctx);
    if (entries.size() != m.list.size()) fail("entry count differs");
    if (position(entries, ctx->history_current) != m.current) fail("current entry differs");
    for (size_t i = 0; i < entries.size(); i++) {
        const vx_history_entry *e = entries[i];
        const Entry &x = m.list[i];
        if (e->kind != x.kind) fail("kind differs");
        if (!vx_range_equal(e->range_before, x.before)) fail("range before differs");
        if (!vx_range_equal(e->selection_after, x.after)) fail("selection after differs");
        // Links are compared as positions, with the model's ids mapped through index_of.
        if (position(entries, e->undoes) != (x.undoes < 0 ? -1 : m.index_of(x.undoes)) ||
            position(entries, e->undone_by) != (x.undone_by < 0 ? -1 : m.index_of(x.undone_by)))
            fail("undo links differ");
        size_t k = 0;
        for (const dmp_patch *p = e->patches; p; p = p->next, k++) {
            if (k >= x.patches.size()) fail("too many patches");
            compare_patch(p, x.patches[k]);
        }
        if (k != x.patches.size()) fail("too few patches");
    }
    if (!vx_range_equal(vx_last_edit_range_before(ctx), m.last_before) ||
        !vx_range_equal(vx_last_edit_range_after(ctx), m.last_after))
        fail("last edit ranges differ");
    if (!vx_range_equal(vx_last_selected_range(ctx), m.last_selection))
        fail("last selection differs");
    if (ctx->last_typed_byte != m.last_typed) fail("last typed byte differs");
    for (uint64_t mask : {0, 1, 2, 4}) {
        if (vx_can_undo(ctx, mask) != m.can_undo(mask)) fail("undo gate differs");
        if (vx_can_redo(ctx, mask) != m.can_redo(mask)) fail("redo gate differs");
    }
    compare_description(ctx, m);
}

// Valid UTF-8 pieces; the long one lets edits pass the diff threshold, the
// NUL makes edits the history cannot keep.
const std::string_view kPieces[] = {"a",
                                    "b",
                                    " ",
                                    "\n",
                                    ".",
                                    "\t",
                                    "\xC3\xA9",
                                    "\xC3\xA8",
                                    "\xE2\x82\xAC",
                                    "\xF0\x9F\x98\x80",
                                    "word",
                                    "\n\n",
                                    "the quick brown fox jumps over ",
                                    {"\0", 1}};
constexpr size_t kPieceCount = sizeof kPieces / sizeof *kPieces;
const int kLevels[] = {0, 1, 2, 3, 255, 254, -1, 1000};
const uint64_t kMasks[] = {0, 1, 2, 4, 5};
// Kinds a host may record: an edit, one of its own, and one marked as an undo.
const uint64_t kKinds[] = {VX_HISTORY_EDIT, 2, VX_HISTORY_EDIT | VX_HISTORY_INVERSE};

// Hands out input bytes in order and gives 0 once they run out. This way an op that starts near
// the end still reads defined values.
class Reader
{
  public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

  private:
    const uint8_t *data_;
    size_t size_, at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    Reader in(data, size);
    // Bit 0 picks history mode, and bits 1 to 3 pick the starting coalescing level.
    const uint8_t flags = in.next();
    Model m;
    m.history = flags & 1;
    m.level = kLevels[(flags >> 1) % 8];
    Vexlo *ctx = vx_new("", 0, SMART_RECORD_HISTORY | (m.history ? SMART_HISTORY_UNDO : 0));
    vx_set_undo_coalesce_level(ctx, static_cast<int16_t>(m.level));
    // The model starts with the root entry, which the first compare expects the context to hold as
    // well.
    m.reset();
    // The mark is kept both as the context's pointer and as the model entry's id, so a collapse
    // that removes it can be told apart.
    vx_history_entry *mark = nullptr;
    int mark_id = -1;

    while (in.more()) {
        const uint8_t op = in.next();
        // Ops 0 to 2 replace and op 3 records. Ops 4 and 5 undo or redo, op 6 steps with a mask,
        // op 7 changes level or mode, op 8 works with marks, and op 9 resets.
        switch (op % 10) {
        case 0:
        case 1:
        case 2:
        case 3: { // an edit; case 3 records with its own kind and selection
            const std::string text = m.text;
            const uint64_t location = boundary(text, text.size() * in.next() / 255);
            const uint8_t s = in.next();
            // With the high bit set, the low seven bits give the span, so 0x85 gives 5. Otherwise
            // the span is 0 to 3, so 0x06 gives 2.
            const uint64_t span = s & 0x80 ? s & 0x7F : s % 4;
            size_t n = in.next() % 5;
            std::string piece;
            for (; n > 0; n--)
                piece += kPieces[in.next() % kPieceCount];
            const uint64_t length =
                boundary(text, std::min<uint64_t>(text.size(), location + span)) - location;
            // A long edit that changes nothing is left out: the stored form of
            // an unchanged text is not laid down.
            if (length > kLong && text.compare(location, length, piece) == 0) break;
            if (op % 10 < 3) {
                // A length of -1 replaces up to the end.
                const bool to_end = s == 0xFF;
                const uint64_t whole = text.size() - location;
                if (whole > kLong && text.compare(location, whole, piece) == 0) break;
                vx_replace(ctx, location, to_end ? VX_NONE : length, piece.data(), piece.size());
                m.replace(location, to_end ? whole : length, piece, true);
                break;
            }
            // k%3 picks the kind. Bit 6 records at a location past the end, and bit 7 overstates a
            // range that already reaches the end.
            const uint8_t k = in.next();
            const uint64_t kind = kKinds[k % 3];
            // The recorder cuts a range that runs past the end and records
            // nothing for one that starts past it.
            const bool past = k & 0x40;
            const uint64_t record_length =
                (k & 0x80) && location + length == text.size() ? length + 1000 : length;
            const uint8_t a = in.next();
            const range before{location, length};
            // For example, a = 0x35 gives an after range at 5 with length 3.
            const range after = a == 0 ? kNone : range{uint64_t{a} % 16, uint64_t{a} / 16 % 4};
            DString *inserted = d_string_new(nullptr);
            d_string_append_bytes(inserted, piece.data(), piece.size());
            // A location one past the end makes the recorder skip the edit, so the model does not
            // record it either.
            vx_history_record(ctx, past ? text.size() + 1 : location, record_length, inserted, kind,
                              before, after);
            d_string_free(inserted, true);
            if (!past) m.record(location, record_length, piece, kind, before, after);
            // Recording is off during this replace, so the only entry for the edit is the one
            // vx_history_record made.
            vx_disable_options(ctx, SMART_RECORD_HISTORY);
            vx_replace(ctx, location, length, piece.data(), piece.size());
            vx_enable_options(ctx, SMART_RECORD_HISTORY);
            m.replace(location, length, piece, false);
            break;
        }
        case 4:
        case 5: { // undo or redo as the host does
            Span span;
            const bool undo = op % 10 == 4;
            const bool done = undo ? vx_undo(ctx) : vx_redo(ctx);
            // Both sides are asked with VX_HISTORY_EDIT as the mask, and a different success fails
            // the run.
            if (done != (undo ? m.undo(VX_HISTORY_EDIT, span) : m.redo(VX_HISTORY_EDIT, span)))
                fail("undo or redo result differs");
            if (done) {
                m.last_before = range{span.location, span.old_length};
                m.last_after = range{span.location, span.new_length};
                m.last_typed = 0;
            }
            break;
        }
        case 6: { // a step with a kind mask
            const uint8_t b = in.next();
            const uint64_t mask = kMasks[b % 5];
            // The outputs start at 1, so a call that leaves them unwritten on failure differs from
            // the model's zero span.
            uint64_t location = 1, old_length = 1, new_length = 1;
            Span span;
            const bool undo = b & 0x80;
            const bool done = undo ? vx_undo_step(ctx, &location, &old_length, &new_length, mask)
                                   : vx_redo_step(ctx, &location, &old_length, &new_length, mask);
            if (done != (undo ? m.undo(mask, span) : m.redo(mask, span)))
                fail("step result differs");
            if (location != span.location || old_length != span.old_length ||
                new_length != span.new_length)
                fail("step span differs");
            break;
        }
        case 7: { // coalescing level or mode
            const uint8_t b = in.next();
            if (b & 0x80) {
                vx_toggle_options(ctx, SMART_HISTORY_UNDO);
                m.history = !m.history;
            } else {
                m.level = kLevels[b % 8];
                vx_set_undo_coalesce_level(ctx, static_cast<int16_t>(m.level));
            }
            break;
        }
        case 8: { // marks and collapsing
            const uint8_t b = in.next();
            // The marked entry's index in the model, or -1 once a fold or reset has removed it.
            const long at = mark_id < 0 ? -1 : m.index_of(mark_id);
            const auto entries = entries_of(ctx);
            // A mark that still exists must point at the same position in the context's list.
            if (at >= 0 && entries[static_cast<size_t>(at)] != mark) fail("marked entry moved");
            if (b % 3 == 0) {
                mark = vx_undo_stack_pointer(ctx);
                mark_id = m.list[static_cast<size_t>(m.current)].id;
            } else if (at < 0) {
                // A mark that is no longer in the list is never handed back.
            } else if (b % 3 == 1) {
                vx_collapse_undo_stack(ctx, mark);
                m.collapse(at, m.current);
            } else {
                // Any entry can be picked as the end of the range, including ones at or before the
                // mark. Those collapse nothing and must return null, which position maps to -1.
                const size_t last = b / 3 % entries.size();
                vx_history_entry *e = vx_collapse_history_range(
                    ctx, mark, const_cast<vx_history_entry *>(entries[last]));
                const long kept = m.collapse(at, static_cast<long>(last));
                if (position(entries_of(ctx), e) != kept) fail("collapse result differs");
            }
            break;
        }
        default:
            vx_reset_undo_stack(ctx);
            m.reset();
            break;
        }
        // Every op, including ones that were refused or skipped, is followed by a full comparison.
        compare(ctx, m);
    }
    vx_free(ctx, 1);
    return 0;
}
