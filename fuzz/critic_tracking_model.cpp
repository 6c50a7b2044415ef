// Change tracking against a plain model of its rewriting rules. Over texts
// built from CriticMarkup delimiters, their loose characters, escapes,
// letters and a two-byte character, it types, pastes, replaces selections,
// deletes forward and back, runs the comment and highlight commands, and
// now and then makes an edit with tracking switched off (switching it back
// on reads the span tree again), over one to three selections at random
// places, often at the edges of delimiters.
// The model finds the delimiters, pairs each closer with the nearest open
// opener of its kind (dropping the candidates above it), and from that tree
// decides the gate (refused over a change's delimiters, inside deletions,
// highlights and a substitution's old text, all before its last divider,
// nested changes alike), whether an edit is tracked, and what it becomes: an
// addition, a substitution, a deletion of its own or one joined to the
// deletion or substitution beside it, each with the stamp comment, whose stamp
// reads as plain text there; where an odd run of backslashes or the start of a
// delimiter at an edge would read across that markup, a substitution widened
// over the characters beside it, or the edit as typed when it cannot widen.
// An edit inside an addition or a substitution's new text that would leave
// the change's text pairing with the delimiters of that change or of one
// around it (a pair it holds whole is its own) or reading across the one
// after the edit moves, with that text, to just after the change and its
// stamp, and is tracked there; a deletion that would join bytes into such a
// delimiter, an edit that cannot move (in a comment, before a nested change)
// or one whose moved text would not be tracked there is refused, as is a
// comment or highlight over a selection holding a delimiter of its kind not
// paired within it; one over part of a change's markers is skipped. After
// each step the text, the span tree, the last selection, both last edit
// ranges and the first selection of the list are the model's; undoing the
// step's edits gives back the text before with the range the first edit
// asked to replace, and redoing them the text after with the selection each
// recorded, in either mode of the undo list. New text holding an addition's
// delimiters is written as a substitution, one holding a substitution's as a
// deletion and an addition, one holding both goes in untracked.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "editing/vx_critic.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "markup/token.h"

#include "fuzz/inline_model.hpp"
#include "fuzz/vexlo_support.hpp"

namespace
{
using fuzz_support::in_text;
using fuzz_support::InlineModel;
using fuzz_support::selections_of;
using fuzz_support::text_of;

constexpr range kNone = {VX_NONE, VX_NONE};

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

bool same(range a, range b)
{
    return a.location == b.location && a.length == b.length;
}

const char *const kPieces[] = {
    "{++", "++}", "{--", "--}", "{~~", "~>", "~~}", "{==", "==}", "{>>", "<<}", "{",  "}",
    "+",   "-",   "~",   ">",   "<",   "=",  "\\",  "a",   "b",   "c",   " ",   "\n", "\xc3\xa9",
};

std::string pieces(FuzzedDataProvider &data, size_t most)
{
    std::string s;
    for (size_t n = data.ConsumeIntegralInRange<size_t>(0, most); n > 0; n--)
        s += kPieces[data.ConsumeIntegralInRange<size_t>(0, std::size(kPieces) - 1)];
    return s;
}

// The delimiter scanner: code and length at p, or 0; a backslash escapes
// the byte after it unless that is a line feed.
int delimiter_at(const std::string &s, size_t p, size_t &len)
{
    static const struct {
        const char *text;
        int code;
    } delimiters[] = {
        {"{++", VX_CRITIC_ADD_OPEN},        {"++}", VX_CRITIC_ADD_CLOSE},
        {"{--", VX_CRITIC_DEL_OPEN},        {"--}", VX_CRITIC_DEL_CLOSE},
        {"{>>", VX_CRITIC_COMMENT_OPEN},    {"<<}", VX_CRITIC_COMMENT_CLOSE},
        {"{~~", VX_CRITIC_SUB_OPEN},        {"~>", VX_CRITIC_SUB_DIVIDER},
        {"~~}", VX_CRITIC_SUB_CLOSE},       {"{==", VX_CRITIC_HIGHLIGHT_OPEN},
        {"==}", VX_CRITIC_HIGHLIGHT_CLOSE},
    };
    for (const auto &d : delimiters) {
        len = std::char_traits<char>::length(d.text);
        if (s.compare(p, len, d.text) == 0) return d.code;
    }
    return 0;
}

// Whether text joined after left would be read together with left's end:
// left ends in an odd run of backslashes, or a delimiter starting in its
// last two bytes runs on into right.
bool reads_across(const std::string &left, const std::string &right)
{
    if (left.empty() || right.empty()) return false;
    const size_t plain = left.find_last_not_of('\\');
    if ((left.size() - (plain == std::string::npos ? 0 : plain + 1)) % 2 == 1) return true;
    const size_t tail = std::min<size_t>(left.size(), 2);
    const std::string joined = left.substr(left.size() - tail) + right.substr(0, 2);
    for (size_t p = 0; p < tail; p++) {
        size_t len = 0;
        if (delimiter_at(joined, p, len) && p + len > tail) return true;
    }
    return false;
}

// Span type that the closer code ends, given the opener code, or 0.
int pair_type(int opener, int closer)
{
    switch (opener) {
    case VX_CRITIC_ADD_OPEN:
        return closer == VX_CRITIC_ADD_CLOSE ? VX_CRITIC_ADDITION : 0;
    case VX_CRITIC_DEL_OPEN:
        return closer == VX_CRITIC_DEL_CLOSE ? VX_CRITIC_DELETION : 0;
    case VX_CRITIC_COMMENT_OPEN:
        return closer == VX_CRITIC_COMMENT_CLOSE ? VX_CRITIC_COMMENT : 0;
    case VX_CRITIC_SUB_OPEN:
        return closer == VX_CRITIC_SUB_CLOSE ? VX_CRITIC_SUBSTITUTION : 0;
    case VX_CRITIC_HIGHLIGHT_OPEN:
        return closer == VX_CRITIC_HIGHLIGHT_CLOSE ? VX_CRITIC_HIGHLIGHT : 0;
    default:
        return 0;
    }
}

bool is_opener(int code)
{
    return code == VX_CRITIC_ADD_OPEN || code == VX_CRITIC_DEL_OPEN ||
           code == VX_CRITIC_COMMENT_OPEN || code == VX_CRITIC_SUB_OPEN ||
           code == VX_CRITIC_HIGHLIGHT_OPEN;
}

// The change type a delimiter code belongs to.
int kind_of(int code)
{
    switch (code) {
    case VX_CRITIC_ADD_OPEN:
    case VX_CRITIC_ADD_CLOSE:
        return VX_CRITIC_ADDITION;
    case VX_CRITIC_DEL_OPEN:
    case VX_CRITIC_DEL_CLOSE:
        return VX_CRITIC_DELETION;
    case VX_CRITIC_COMMENT_OPEN:
    case VX_CRITIC_COMMENT_CLOSE:
        return VX_CRITIC_COMMENT;
    case VX_CRITIC_HIGHLIGHT_OPEN:
    case VX_CRITIC_HIGHLIGHT_CLOSE:
        return VX_CRITIC_HIGHLIGHT;
    default:
        return VX_CRITIC_SUBSTITUTION;
    }
}

// The span tree of a text: the root's children (spans and stray delimiters)
// and every delimiter, paired or not.
struct Spans {
    InlineModel tree;
    std::vector<int> top;
    std::vector<int> delimiters;

    explicit Spans(const std::string &text)
    {
        tree.src = text;
        std::vector<int> open; // node ids of openers still waiting
        for (size_t p = 0; p < text.size();) {
            size_t len = 0;
            if (text[p] == '\\') {
                p += p + 1 < text.size() && text[p + 1] != '\n' ? 2 : 1;
                continue;
            }
            const int code = delimiter_at(text, p, len);
            if (!code) {
                p++;
                continue;
            }
            const int id = tree.add(code, p, len);
            delimiters.push_back(id);
            top.push_back(id);
            p += len;
            size_t k = open.size();
            while (k > 0 && !pair_type(tree.nodes[open[k - 1]].type, code))
                k--;
            if (k > 0) {
                const int opener = open[k - 1];
                open.resize(k - 1);
                size_t j = 0;
                while (top[j] != opener)
                    j++;
                tree.wrap(top, j, top.size() - 1, pair_type(tree.nodes[opener].type, code));
            } else if (is_opener(code)) {
                open.push_back(id);
            }
        }
    }

    const InlineModel::Node &node(int id) const { return tree.nodes[static_cast<size_t>(id)]; }

    // A token overlaps a range when it starts before the range's end and
    // ends after its start: an empty range only a token that holds it
    // strictly inside.
    bool overlaps(int id, uint64_t location, uint64_t length) const
    {
        const auto &n = node(id);
        return n.start < location + length && n.start + n.len > location;
    }

    std::optional<int> first_overlapping(uint64_t location, uint64_t length) const
    {
        for (int id : top)
            if (overlaps(id, location, length)) return id;
        return std::nullopt;
    }

    bool over_delimiters(int id, uint64_t location, uint64_t length) const
    {
        const auto &n = node(id);
        return overlaps(n.children.front(), location, length) ||
               overlaps(n.children.back(), location, length);
    }

    // Whether a span lets an edit lying inside it (clear of its delimiters)
    // through: an addition, a comment or a substitution's new text does.
    bool lets_through(int id, uint64_t location, uint64_t length) const
    {
        const auto &span = node(id);
        if (span.type == VX_CRITIC_ADDITION || span.type == VX_CRITIC_COMMENT) return true;
        if (span.type != VX_CRITIC_SUBSTITUTION) return false;
        // The last divider splits it, as accepting and rejecting read it.
        const auto divider =
            std::find_if(span.children.rbegin(), span.children.rend(),
                         [this](int c) { return node(c).type == VX_CRITIC_SUB_DIVIDER; });
        return divider != span.children.rend() && !overlaps(*divider, location, length) &&
               node(*divider).start < location;
    }

    // The gate: 1 plain inside an addition, a comment or a substitution's
    // new text, 0 refused, -1 outside every change. The changes nested in
    // text that lets the edit through are judged alike, at every depth the
    // range reaches into; one the range takes whole is no obstacle.
    int state(uint64_t location, uint64_t length, uint64_t new_length) const
    {
        if (length == 0 && new_length == 0) return 1;
        // Every span under the range counts; stray delimiters none.
        std::optional<int> first;
        for (int id : top) {
            const auto &n = node(id);
            if (n.children.empty() || !overlaps(id, location, length)) continue;
            if (over_delimiters(id, location, length)) return 0;
            if (!first) first = id;
        }
        if (!first) return -1;
        for (std::optional<int> span = first; span;) {
            if (over_delimiters(*span, location, length) || !lets_through(*span, location, length))
                return 0;
            std::optional<int> inner;
            for (int c : node(*span).children) {
                const auto &n = node(c);
                const bool whole = location <= n.start && n.start + n.len <= location + length;
                if (!n.children.empty() && overlaps(c, location, length) && !whole) inner = c;
            }
            span = inner;
        }
        return 1;
    }

    // Whether the range takes part of the markers (opener, closer, a
    // substitution's arrows) of any change, at any depth, that it does not
    // hold whole.
    bool cuts(uint64_t location, uint64_t length) const
    {
        for (size_t id = 0; id < tree.nodes.size(); id++) {
            const auto &n = tree.nodes[id];
            const bool whole = location <= n.start && n.start + n.len <= location + length;
            if (n.children.empty() || whole || !overlaps(static_cast<int>(id), location, length))
                continue;
            for (int c : n.children)
                if ((c == n.children.front() || c == n.children.back() ||
                     (n.type == VX_CRITIC_SUBSTITUTION && node(c).type == VX_CRITIC_SUB_DIVIDER)) &&
                    overlaps(c, location, length))
                    return true;
        }
        return false;
    }

    // Type of the span that holds the byte at, or 0 (plain or stray).
    int span_at(uint64_t at) const
    {
        for (int id : top)
            if (node(id).start <= at && at < node(id).start + node(id).len)
                return node(id).children.empty() ? 0 : node(id).type;
        return 0;
    }

    // Where the text after the last delimiter inside the change holding the
    // byte at begins.
    uint64_t plain_tail_start(uint64_t at) const
    {
        for (int id : top) {
            const auto &n = node(id);
            if (n.start <= at && at < n.start + n.len) {
                const auto &last = node(n.children[n.children.size() - 2]);
                return last.start + last.len;
            }
        }
        return at;
    }

    // Whether a chain of the library's tree holds these nodes, in order, each
    // with its children.
    bool matches(const token *t, const std::vector<int> &ids) const
    {
        for (int id : ids) {
            const auto &n = node(id);
            if (!t || t->type != n.type || t->start != n.start || t->len != n.len ||
                !matches(t->child, n.children))
                return false;
            t = t->next;
        }
        return !t;
    }

    bool matches(const token *root) const
    {
        const size_t end = top.empty() ? 0 : node(top.back()).start + node(top.back()).len;
        return root && root->type == 0 && root->start == 0 && root->len == end &&
               matches(root->child, top);
    }

    bool inside_delimiter(uint64_t at) const
    {
        for (int id : delimiters)
            if (node(id).start < at && at < node(id).start + node(id).len) return true;
        return false;
    }
};

// The markup written around an edit's old and new text.
struct Form {
    std::string opener, after_old, after_new;
};

// Whether text holds a delimiter of one of the codes.
bool holds(const std::string &text, std::initializer_list<int> codes)
{
    const Spans spans(text);
    return std::any_of(spans.delimiters.begin(), spans.delimiters.end(), [&](int id) {
        return std::find(codes.begin(), codes.end(), spans.node(id).type) != codes.end();
    });
}

// New text holding the delimiters of the change around it would pair with
// them: it goes in the first form whose delimiters it does not hold.
std::optional<Form> form_of(bool insertion, const std::string &added)
{
    if (added.empty()) return Form{"{--", "--}", ""};
    const bool addition = !holds(added, {VX_CRITIC_ADD_OPEN, VX_CRITIC_ADD_CLOSE});
    if (insertion && addition) return Form{"{++", "", "++}"};
    if (!holds(added, {VX_CRITIC_SUB_OPEN, VX_CRITIC_SUB_DIVIDER, VX_CRITIC_SUB_CLOSE}))
        return Form{"{~~", "~>", "~~}"};
    if (addition) return Form{"{--", "--}{++", "++}"};
    return std::nullopt;
}

// The stamp as its comment holds it, plain text there: a backslash before
// each delimiter in it and one more backslash after a run of them that would
// escape the comment's closer.
std::string stamp_text(const std::string &stamp)
{
    std::string s;
    for (size_t p = 0, len; p < stamp.size(); p += len) {
        if (stamp[p] == '\\')
            len = p + 1 < stamp.size() && stamp[p + 1] != '\n' ? 2 : 1;
        else if (delimiter_at(stamp, p, len))
            s += '\\';
        else
            len = 1;
        s.append(stamp, p, len);
    }
    return reads_across(s, "<<}") ? s + '\\' : s;
}

struct Model {
    std::string text;
    // The text the span tree was last built from: an edit with change
    // tracking on, undo, redo and switching tracking on rebuild it; an
    // untracked edit leaves it until then.
    std::string tree_text;
    std::string stamp; // empty: no stamps
    range last_selection = kNone, edit_before = kNone, edit_after = kNone;
    // Per accepted replace of the step: the range asked for and the
    // selection recorded with it.
    std::vector<std::pair<range, range>> recorded;
    // While typing or deleting in one of several selections: where the one
    // before ends, whose bytes no widened change takes in.
    uint64_t floor = 0;

    std::string stamp_comment(const std::string &inner) const
    {
        if (stamp.empty()) return "{>>" + inner + "<<}";
        return "{>>" + inner + (inner.empty() ? "" : " - ") + stamp_text(stamp) + "<<}";
    }

    std::string wrap(const char *opener, const std::string &inner, const char *closer) const
    {
        return opener + inner + closer + (stamp.empty() ? "" : stamp_comment(""));
    }

    // The new text of edit widened to widened: the text's bytes it took in
    // on either side of the typed ones.
    std::string widened_text(range edit, range widened, const std::string &with) const
    {
        return text.substr(widened.location, edit.location - widened.location) + with +
               text.substr(vx_range_end(edit), vx_range_end(widened) - vx_range_end(edit));
    }

    // Deleted bytes join the substitution or deletion just after them, or
    // the deletion just before them, only where that change's delimiter
    // stands in the text, whatever the tree, and the joined text reads back.
    bool join_deletion(const Spans &spans, range &edit, std::string &with, range &result) const
    {
        auto stands = [this](uint64_t at, const char *delimiter) {
            return at + 3 <= text.size() && text.compare(at, 3, delimiter) == 0;
        };
        const std::string old = text.substr(edit.location, edit.length);
        const uint64_t end = vx_range_end(edit);
        const int after = end < text.size() ? spans.span_at(end) : 0;
        const char *opener = after == VX_CRITIC_SUBSTITUTION ? "{~~" : "{--";
        if ((after == VX_CRITIC_SUBSTITUTION || after == VX_CRITIC_DELETION) &&
            stands(end, opener) && !reads_across(text.substr(0, edit.location), opener) &&
            !reads_across(old, text.substr(end + 3))) {
            with = opener + old;
            edit.length += 3;
            result = {edit.location, 0};
            return true;
        }
        if (edit.location < 3 || spans.span_at(edit.location - 1) != VX_CRITIC_DELETION ||
            !stands(edit.location - 3, "--}"))
            return false;
        const uint64_t struck =
            std::min(spans.plain_tail_start(edit.location - 1), edit.location - 3);
        if (reads_across(text.substr(struck, edit.location - 3 - struck), old) ||
            reads_across(old, "--}"))
            return false;
        with = old + "--}";
        edit = {edit.location - 3, edit.length + 3};
        result = {end, 0};
        return true;
    }

    // The edit widened a character at a time over the text beside each join
    // of its markup that would not read back; nothing when that reaches the
    // text's edge or a delimiter, or the widened new text holds a delimiter.
    std::optional<range> readable(const Spans &spans, range edit, const std::string &with) const
    {
        uint64_t start = edit.location, end = vx_range_end(edit);
        auto character_end = [this](uint64_t at) {
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
                at++;
            return at;
        };
        for (;;) {
            const range widened = {start, end - start};
            const std::string added = widened_text(edit, widened, with);
            const std::string old = text.substr(start, end - start);
            const std::optional<Form> form = form_of(old.empty(), added);
            if (!form) return std::nullopt;
            if (reads_across(text.substr(0, start), form->opener)) {
                start--; // only a backslash runs into an opener
            } else if (reads_across(old, form->after_old) || reads_across(added, form->after_new)) {
                if (end == text.size()) return std::nullopt;
                end = character_end(end + 1);
            } else if (!same(widened, edit) && !Spans(added).delimiters.empty()) {
                return std::nullopt;
            } else {
                return widened;
            }
            if (spans.first_overlapping(start, end - start)) return std::nullopt;
            if (start < std::min(edit.location, floor)) return std::nullopt;
        }
    }

    // An edit outside every change as tracking writes it: rewrites the edit
    // and the new text and returns the caret, or none when the edit goes in
    // untracked.
    range track(const Spans &spans, range &edit, std::string &with) const
    {
        range caret;
        if (with.empty() && join_deletion(spans, edit, with, caret)) return caret;
        const std::optional<range> widened = readable(spans, edit, with);
        if (!widened) return kNone;
        const std::string old = text.substr(edit.location, edit.length);
        if (!same(*widened, edit)) {
            // A substitution of the widened bytes; the caret after the typed
            // bytes in its new text, or in front of it for a deletion.
            caret = with.empty() ? range{widened->location, 0}
                                 : range{vx_range_end(*widened) + edit.location -
                                             widened->location + with.size() + 5,
                                         0};
            with = "{~~" + text.substr(widened->location, widened->length) + "~>" +
                   widened_text(edit, *widened, with) + "~~}" + stamp_comment("");
            edit = *widened;
            return caret;
        }
        if (with.empty()) {
            caret = {edit.location, 0};
            with = wrap("{--", old, "--}");
        } else if (const Form form = *form_of(old.empty(), with); form.opener == "{++") {
            caret = {edit.location + with.size() + 3, 0};
            with = wrap("{++", with, "++}");
        } else {
            caret = {edit.location + form.opener.size() + old.size() + form.after_old.size() +
                         with.size(),
                     0};
            with = form.opener + old + form.after_old + with + form.after_new + stamp_comment("");
        }
        return caret;
    }

    // The text of the innermost change holding an edit, from the last
    // delimiter or nested change before the edit to the first one after it,
    // as the edit would leave it; with where the change ends, its stamp
    // comment included, and the types of the change and of those around it
    // (a bit per type).
    struct Stretch {
        int type;
        unsigned kinds;
        uint64_t start, next, closer, after;
        std::string left;
    };

    std::optional<Stretch> stretch_of(const Spans &spans, range edit, const std::string &with) const
    {
        int holder = -1;
        unsigned kinds = 0;
        const std::vector<int> *siblings = nullptr;
        for (const std::vector<int> *list = &spans.top; list;) {
            const std::vector<int> *inner = nullptr;
            for (int id : *list) {
                const auto &n = spans.node(id);
                if (n.children.empty() || n.start >= edit.location ||
                    n.start + n.len <= vx_range_end(edit))
                    continue;
                holder = id;
                kinds |= 1u << n.type;
                siblings = list;
                inner = &n.children;
                break;
            }
            list = inner;
        }
        if (holder < 0) return std::nullopt;
        const auto &span = spans.node(holder);
        const uint64_t closer = spans.node(span.children.back()).start;
        uint64_t after = span.start + span.len;
        const auto next = std::find(siblings->begin(), siblings->end(), holder) + 1;
        if (next != siblings->end() && spans.node(*next).type == VX_CRITIC_COMMENT &&
            !spans.node(*next).children.empty() && spans.node(*next).start == after)
            after += spans.node(*next).len;
        if (after > text.size() || text.compare(closer, 3, closing_of(span.type)) != 0)
            return std::nullopt;
        uint64_t start = 0, stop = closer;
        for (int id : span.children) {
            const auto &c = spans.node(id);
            if (c.start + c.len <= edit.location) {
                start = c.start + c.len;
            } else if (c.start >= vx_range_end(edit)) {
                stop = c.start;
                break;
            }
        }
        const std::string left = text.substr(start, edit.location - start) + with +
                                 text.substr(vx_range_end(edit), stop - vx_range_end(edit));
        return Stretch{span.type, kinds, start, stop, closer, after, left};
    }

    static const char *closing_of(int type)
    {
        return type == VX_CRITIC_ADDITION ? "++}" : type == VX_CRITIC_COMMENT ? "<<}" : "~~}";
    }

    // Whether text standing in a change of type own pairs with delimiters
    // outside it: a closer of one of the kinds (the change's and those
    // around it) that no opener in the text before it is left to take, or an
    // arrow or an opener of the change's own kind left unpaired. The change's
    // closer drops an opener of another kind, and an arrow splits only the
    // substitution it stands in. A pair the text holds whole is its own.
    static bool pairs_outside(const std::string &s, unsigned kinds, int own)
    {
        const Spans spans(s);
        std::vector<int> open;
        for (int id : spans.delimiters) {
            const int code = spans.node(id).type;
            if (is_opener(code)) {
                open.push_back(kind_of(code));
                continue;
            }
            const auto opener = std::find(open.rbegin(), open.rend(), kind_of(code));
            const bool harmful = code == VX_CRITIC_SUB_DIVIDER ? kind_of(code) == own
                                                               : (kinds >> kind_of(code) & 1) != 0;
            if (opener == open.rend() && harmful) return true;
            if (opener != open.rend() && code != VX_CRITIC_SUB_DIVIDER)
                open.resize(static_cast<size_t>(open.rend() - opener) - 1);
        }
        return std::find(open.begin(), open.end(), own) != open.end();
    }

    static constexpr unsigned kPairs = 1, kRunsOn = 2;

    // How the text before the delimiter at next breaks the change or one
    // around it: it pairs with their delimiters, or runs on into that one.
    unsigned breaks(const Stretch &s, const std::string &left) const
    {
        return (pairs_outside(left, s.kinds, s.type) ? kPairs : 0) |
               (reads_across(left, text.substr(s.next, 3)) ? kRunsOn : 0);
    }

    // How the edit breaks its change, where the change read back before.
    unsigned harm(const Stretch &s) const
    {
        return breaks(s, s.left) & ~breaks(s, text.substr(s.start, s.next - s.start));
    }

    // Where the moved text begins: the edit, or bytes before it that would
    // still read across the closer. None for a comment, an edit before a
    // nested change or a stray delimiter, or a NUL in the way.
    std::optional<uint64_t> move_start(const Stretch &s, range edit) const
    {
        if ((s.type != VX_CRITIC_ADDITION && s.type != VX_CRITIC_SUBSTITUTION) ||
            s.next != s.closer)
            return std::nullopt;
        size_t kept = edit.location - s.start;
        while (kept > 0 && reads_across(s.left.substr(0, kept), closing_of(s.type))) {
            kept--;
            while (kept > 0 && (static_cast<unsigned char>(s.left[kept]) & 0xC0) == 0x80)
                kept--;
        }
        const uint64_t from = s.start + kept;
        if (text.find('\0', from) < s.after) return std::nullopt;
        return from;
    }

    // Whether text moved to at, just after a change, is tracked there: in a
    // change around that it leaves readable or moves on past, or outside
    // every change in a form that reads back.
    bool lands(const Spans &spans, uint64_t at, const std::string &moved) const
    {
        const int state = spans.state(at, 0, moved.size());
        if (state == 1) return !breaks_its_change(spans, {at, 0}, moved);
        return state == -1 && readable(spans, {at, 0}, moved);
    }

    // The gate's refusal of an edit inside a change that would break it and
    // cannot move out: also a deletion joining bytes into a delimiter, and
    // an edit whose moved text would not be tracked after the change.
    bool breaks_its_change(const Spans &spans, range edit, const std::string &with) const
    {
        const std::optional<Stretch> s = stretch_of(spans, edit, with);
        if (!s) return false;
        const unsigned how = harm(*s);
        if (!how) return false;
        if (with.empty() && (how & kPairs)) return true;
        const std::optional<uint64_t> from = move_start(*s, edit);
        return !from || !lands(spans, s->after, s->left.substr(*from - s->start));
    }

    // An edit inside an addition or a substitution's new text that would
    // break it or a change around it: the change's last text from the edit
    // on, and bytes before it that would still read across, move with the
    // new text to just after the change and its stamp comment, and are
    // tracked there (plain in a change around it). The caret goes after the
    // typed bytes; none when the change stays readable.
    range move_past_change(const Spans &spans, range &edit, std::string &with) const
    {
        const std::optional<Stretch> s = stretch_of(spans, edit, with);
        if (!s || !harm(*s)) return kNone;
        const std::optional<uint64_t> from = move_start(*s, edit);
        if (!from) return kNone;
        const uint64_t kept = *from - s->start;
        const uint64_t typed = edit.location - *from + with.size();
        with = s->left.substr(kept);
        const uint64_t moved_length = with.size();
        range moved = {s->after, 0};
        range caret = track_edit(spans, moved, with);
        if (same(caret, kNone)) caret = {s->after + moved_length, 0};
        with = text.substr(s->closer, moved.location - s->closer) + with;
        edit = {*from, vx_range_end(moved) - *from};
        return {caret.location - (s->closer - *from) - (moved_length - typed), 0};
    }

    // An edit with tracking on: rewritten as above inside a change, as
    // track does outside every change, or none when it goes in as given.
    range track_edit(const Spans &spans, range &edit, std::string &with) const
    {
        const int state = spans.state(edit.location, edit.length, with.size());
        if (state == 1) return move_past_change(spans, edit, with);
        // The same bytes again are no change and go in untracked.
        const bool unchanged = edit.length && text.compare(edit.location, edit.length, with) == 0;
        if (state != -1 || spans.first_overlapping(edit.location, edit.length) || unchanged)
            return kNone;
        return track(spans, edit, with);
    }

    // The replace pipeline with no typing handler; tracked says whether
    // change tracking is on for it. Returns the result and the inserted text.
    range replace(uint64_t location, uint64_t length, std::string with, bool tracked)
    {
        const Spans spans(tree_text);
        const int state = spans.state(location, length, with.size());
        if (tracked && (length || !with.empty()) &&
            (state == 0 || (state == 1 && breaks_its_change(spans, {location, length}, with)))) {
            last_selection = edit_before = edit_after = kNone;
            return kNone;
        }
        range edit = {location, length}, result = kNone;
        if (tracked && (length || !with.empty())) result = track_edit(spans, edit, with);
        recorded.push_back({{location, length}, result});
        text.replace(edit.location, edit.length, with);
        if (tracked) tree_text = text;
        if (same(result, kNone)) result = {location + with.size(), 0};
        last_selection = result;
        edit_before = edit;
        edit_after = {edit.location, with.size()};
        return result;
    }

    // One edit per selection, back to front: edit(index) gives the result of
    // the selection's edit, or nothing when it skips it. With merged, the last
    // edit ranges then run from the first selection's edit to the end of the
    // last one's, leaving out selections that made none; the later edit
    // after moved by the growth of the edits before it. Returns the selection
    // that the first selection's edit left, nothing when it made none.
    template <class Edit>
    std::optional<range> each_selection(const std::vector<range> &selections, bool merged,
                                        Edit edit)
    {
        std::vector<std::optional<std::pair<range, range>>> edits(selections.size());
        std::vector<int64_t> growth(selections.size());
        std::optional<range> first;
        // Unmerged, the last edit ranges span every edit: from the earliest
        // place one began to the shortest tail of the text one left alone.
        const uint64_t size_before = text.size();
        uint64_t span_start = kNone.location, kept_tail = kNone.location;
        for (size_t i = selections.size(); i-- > 0;) {
            const int64_t length = static_cast<int64_t>(text.size());
            const std::optional<range> result = edit(i);
            if (!result || same(*result, kNone)) continue;
            if (i == 0) first = last_selection;
            edits[i] = {edit_before, edit_after};
            growth[i] = static_cast<int64_t>(text.size()) - length;
            span_start = std::min(span_start, edit_before.location);
            kept_tail = std::min<uint64_t>(kept_tail, text.size() - vx_range_end(edit_after));
        }
        if (!merged) {
            edit_before = edit_after = kNone;
            if (span_start != kNone.location) {
                edit_before = {span_start, size_before - kept_tail - span_start};
                edit_after = {span_start, text.size() - kept_tail - span_start};
            }
            return first;
        }
        size_t from = 0, to = edits.size();
        while (from < to && !edits[from])
            from++;
        while (to > from && !edits[to - 1])
            to--;
        if (from == to) {
            edit_before = edit_after = kNone;
            return first;
        }
        int64_t shift = 0;
        for (size_t i = from; i + 1 < to; i++)
            shift += growth[i];
        const auto &[from_before, from_after] = *edits[from];
        const auto &[to_before, to_after] = *edits[to - 1];
        edit_before = {from_before.location, vx_range_end(to_before) - from_before.location};
        edit_after = {from_after.location,
                      static_cast<uint64_t>(static_cast<int64_t>(vx_range_end(to_after)) + shift) -
                          from_after.location};
        return first;
    }

    bool continuation(uint64_t at) const
    {
        return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    }

    // Where what Backspace or Delete takes of s ends: a caret's Delete takes
    // the character after it; whole characters go, never part of their bytes.
    uint64_t removal_end(range s, bool caret, bool backward) const
    {
        uint64_t end = vx_range_end(s);
        if (caret && !backward && end < text.size()) end++;
        while (continuation(end))
            end++;
        return end;
    }

    // Backspace or Delete: a selection goes, a caret takes the character
    // beside it.
    range remove(range s, bool backward)
    {
        uint64_t start = s.location;
        if (s.length == 0 && backward) start--;
        while (start > 0 && continuation(start))
            start--;
        const uint64_t end = removal_end(s, s.length == 0, backward);
        return replace(start, end - start, "", true);
    }

    // The range whose comment or highlight reads back: a caret moved back
    // before a backslash that would escape the opener, a selection widened
    // over it, or over the character after it while its text's end runs into
    // the closer (a stamped comment's " - " comes first, which a backslash
    // only escapes). None when that reaches the text's end, a delimiter or
    // floor, the end of the selection before.
    std::optional<range> readable_range(range r, uint64_t floor, bool comment) const
    {
        const Spans now(text);
        for (;;) {
            const std::string selected = text.substr(r.location, r.length);
            range taken;
            if (reads_across(text.substr(0, r.location), comment ? "{>>" : "{==")) {
                // Only a backslash runs into an opener: its whole run goes.
                const uint64_t run = text.find_last_not_of('\\', r.location - 1) + 1;
                if (run < floor) return std::nullopt;
                taken = {run, r.location - run};
                r = {run, r.length == 0 ? 0 : vx_range_end(r) - run};
            } else if (!(comment && !stamp.empty()) &&
                       reads_across(selected, comment ? "<<}" : "==}")) {
                if (vx_range_end(r) == text.size()) return std::nullopt;
                uint64_t end = vx_range_end(r) + 1;
                while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                    end++;
                taken = {vx_range_end(r), end - vx_range_end(r)};
                r.length = end - r.location;
            } else {
                return r;
            }
            for (int id : now.delimiters)
                if (now.overlaps(id, taken.location, taken.length)) return std::nullopt;
        }
    }

    // The comment or highlight command on one selection; nothing when it
    // skips it.
    std::optional<range> wrap_selection(range selection, uint64_t floor, bool comment)
    {
        const Spans spans(tree_text);
        // A caret inside a delimiter would split it.
        if (selection.length == 0 && spans.inside_delimiter(selection.location))
            return std::nullopt;
        const std::optional<range> readable = readable_range(selection, floor, comment);
        if (!readable) return std::nullopt;
        const range s = *readable;
        // Markup inside any delimiter, paired or not, would split it.
        const Spans now(text);
        if (now.inside_delimiter(s.location) || now.inside_delimiter(s.location + s.length))
            return std::nullopt;
        const std::string selected = text.substr(s.location, s.length);
        // A delimiter of the wrap's kind not held whole would pair with its own.
        const int kind = comment ? VX_CRITIC_COMMENT : VX_CRITIC_HIGHLIGHT;
        if (pairs_outside(selected, 1u << kind, kind)) return std::nullopt;
        // Markup around part of a change's markers would tear the change.
        if (now.cuts(s.location, s.length)) return std::nullopt;
        range result;
        if (comment) {
            const std::string note = stamp_comment(selected);
            result = replace(s.location, s.length, note, s.length > 0);
            // Tracked, the comment is the new text of a substitution, after
            // the bytes it was widened over before the selection: the caret
            // goes just after it.
            if (!same(result, kNone)) {
                const uint64_t widened = s.location - edit_before.location;
                last_selection =
                    edit_after.length == note.size()
                        ? range{s.location + s.length + 3, 0}
                        : range{vx_range_end(edit_before) + 5 + widened + note.size(), 0};
            }
        } else {
            if (spans.state(s.location, s.length, s.length) == 0) return std::nullopt;
            result = replace(s.location, s.length, wrap("{==", selected, "==}"), false);
        }
        // With tracking on, the command rebuilds the tree after each
        // selection it did not skip.
        tree_text = text;
        return result;
    }
};

// A place near a delimiter's edge, or anywhere.
uint64_t place(FuzzedDataProvider &data, const std::string &text)
{
    const Spans spans(text);
    if (!spans.delimiters.empty() && data.ConsumeBool()) {
        const auto &d = spans.node(
            spans.delimiters[data.ConsumeIntegralInRange<size_t>(0, spans.delimiters.size() - 1)]);
        const int64_t at = static_cast<int64_t>(data.ConsumeBool() ? d.start : d.start + d.len) +
                           data.ConsumeIntegralInRange<int64_t>(-2, 2);
        return static_cast<uint64_t>(std::clamp<int64_t>(at, 0, static_cast<int64_t>(text.size())));
    }
    return data.ConsumeIntegralInRange<uint64_t>(0, text.size());
}

range selection_at(FuzzedDataProvider &data, const std::string &text, uint64_t from)
{
    const uint64_t location = std::max(from, place(data, text));
    const uint64_t end = data.ConsumeBool() ? location : std::max(location, place(data, text));
    return {location, end - location};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const char *const stamps[] = {nullptr, "", "ed", "A. N. Other", "ed\\", "a<<}{>>b~>"};
    const char *stamp = stamps[data.ConsumeIntegralInRange<size_t>(0, std::size(stamps) - 1)];
    Model model;
    model.text = pieces(data, 24);
    model.tree_text = model.text;
    model.stamp = stamp ? stamp : "";
    const uint64_t undo_mode = data.ConsumeBool() ? SMART_HISTORY_UNDO : 0;
    Vexlo *ctx = vx_new(model.text.data(), model.text.size(),
                        SMART_TRACK_CHANGES | SMART_RECORD_HISTORY | undo_mode);
    vx_set_critic_stamp_format(ctx, stamp);

    range selection = {0, 0};
    while (data.remaining_bytes() > 0) {
        const std::string before = model.text;
        model.recorded.clear();
        // Mostly the selection, sometimes one to three new ones.
        std::vector<range> selections = {selection};
        if (data.ConsumeBool() && data.ConsumeBool()) {
            selections.clear();
            for (uint64_t from = 0; selections.size() < 3 && from <= before.size();) {
                selections.push_back(selection_at(data, before, from));
                from = vx_range_end(selections.back()) + 1;
                if (!data.ConsumeBool()) break;
            }
        }
        std::optional<range> first;
        bool list_check = true;
        switch (data.ConsumeIntegralInRange(0, 7)) {
        case 0: // typing one piece, or pasting several
        case 1: {
            const std::string typed = pieces(data, data.ConsumeBool() ? 1 : 12);
            if (typed.empty()) continue;
            const bool single = selections.size() == 1 && data.ConsumeBool();
            if (single) {
                vx_replace(ctx, selections[0].location, selections[0].length, typed.data(),
                           typed.size());
            } else {
                vx_set_selected_ranges(ctx, selections.data(), selections.size());
                vx_replace_selections(ctx, typed.data(), typed.size());
            }
            // A later selection's change widened back over a backslash before
            // it cuts an earlier selection to end where that change begins;
            // one whose edit is then refused stays cut.
            uint64_t unchanged = before.size();
            std::optional<range> first_kept;
            first = model.each_selection(selections, false, [&](size_t i) {
                const range s = selections[i];
                const uint64_t start = std::min(s.location, unchanged);
                const range cut = {start, std::min(s.length, unchanged - start)};
                model.floor = i == 0 ? 0 : std::min(vx_range_end(selections[i - 1]), unchanged);
                const range result = model.replace(cut.location, cut.length, typed, true);
                model.floor = 0;
                if (!same(result, kNone))
                    unchanged = std::min(unchanged, model.edit_before.location);
                else if (same(s, selections.front()))
                    first_kept = cut;
                return result;
            });
            if (first_kept) first = first_kept;
            if (single) list_check = false; // the list is not involved
            break;
        }
        case 2:   // Backspace
        case 3: { // Delete
            const bool backward = data.ConsumeBool();
            vx_set_selected_ranges(ctx, selections.data(), selections.size());
            backward ? vx_delete_backward(ctx) : vx_delete_forward(ctx);
            // A caret at the edge it deletes towards ends the walk: only the
            // first selection can stand at the start, only the last at the end.
            std::vector<range> reached = selections;
            const range edge = backward ? range{0, 0} : range{before.size(), 0};
            if (backward && same(reached.front(), edge)) reached.erase(reached.begin());
            if (!backward && same(reached.back(), edge)) reached.clear();
            // A later selection's deletion that reached back (one joined to
            // the deletion before it rewrites that one's closer) cuts an
            // earlier selection to end where it began; one the cut left
            // nothing to delete becomes a caret there.
            uint64_t unchanged = before.size();
            bool stopped = false;
            std::optional<range> first_kept;
            auto cut_of = [&](range s) {
                const uint64_t start = std::min(s.location, unchanged);
                return range{start, std::min(s.length, unchanged - start)};
            };
            first = model.each_selection(reached, false, [&](size_t i) -> std::optional<range> {
                const range s = reached[i], cut = cut_of(s);
                const uint64_t start = cut.location;
                const bool at_edge = backward ? start == 0 : start == model.text.size();
                if (s.length == 0 && at_edge && start == s.location) stopped = true;
                if (stopped) return std::nullopt;
                if (cut.length == 0 && (s.length > 0 || at_edge)) {
                    if (same(s, selections.front())) first_kept = cut;
                    return std::nullopt;
                }
                // The selection before keeps what it deletes.
                if (i > 0) {
                    const range previous = reached[i - 1];
                    model.floor =
                        model.removal_end(cut_of(previous), previous.length == 0, backward);
                }
                const range result = model.remove(cut, backward);
                model.floor = 0;
                if (!same(result, kNone))
                    unchanged = std::min(unchanged, model.edit_before.location);
                else if (same(s, selections.front()))
                    first_kept = cut; // refused, it stays as cut
                return result;
            });
            if (reached.empty() || !same(reached.front(), selections.front())) first.reset();
            if (first_kept) first = first_kept;
            break;
        }
        case 4:
        case 5: { // a comment or a highlight
            vx_set_selected_ranges(ctx, selections.data(), selections.size());
            const bool comment = data.ConsumeBool();
            comment ? vx_critic_comment(ctx) : vx_critic_highlight(ctx);
            first = model.each_selection(selections, true, [&](size_t i) {
                // Selections are made in order: the one before ends at floor.
                const uint64_t floor = i == 0 ? 0 : vx_range_end(selections[i - 1]);
                return model.wrap_selection(selections[i], floor, comment);
            });
            break;
        }
        case 6: { // an edit with change tracking switched off for it
            const std::string typed = pieces(data, 4);
            if (selection.length == 0 && typed.empty()) continue;
            vx_disable_options(ctx, SMART_TRACK_CHANGES);
            vx_replace(ctx, selection.location, selection.length, typed.data(), typed.size());
            vx_enable_options(ctx, SMART_TRACK_CHANGES);
            model.replace(selection.location, selection.length, typed, false);
            model.tree_text = model.text;
            list_check = false;
            break;
        }
        default:
            selection = selection_at(data, before, 0);
            continue;
        }
        check(text_of(ctx) == model.text);
        check(Spans(model.tree_text).matches(ctx->critic_tree));
        check(same(vx_last_selected_range(ctx), model.last_selection));
        check(same(vx_last_edit_range_before(ctx), model.edit_before));
        check(same(vx_last_edit_range_after(ctx), model.edit_after));
        // The first selection becomes what its edit left, or stays.
        if (list_check) check(same(selections_of(ctx).at(0), first.value_or(selections.front())));
        if (!same(model.last_selection, kNone)) selection = model.last_selection;
        selection = in_text(ctx, selection);

        if (model.recorded.empty() || !data.ConsumeBool()) continue;
        // Undoing the step's edits, then (mostly) redoing them.
        const std::string after = model.text;
        for (size_t i = 0; i < model.recorded.size(); i++)
            check(vx_undo(ctx));
        check(text_of(ctx) == before);
        check(same(vx_last_selected_range(ctx), model.recorded.front().first));
        // Which bytes an undo step reports as changed is the history's
        // business: the model takes the edit ranges over.
        model.edit_before = vx_last_edit_range_before(ctx);
        model.edit_after = vx_last_edit_range_after(ctx);
        if (data.ConsumeBool()) {
            model.text = model.tree_text = before;
            selection = model.last_selection = model.recorded.front().first;
            continue;
        }
        for (size_t i = 0; i < model.recorded.size(); i++)
            check(vx_redo(ctx));
        check(text_of(ctx) == after);
        model.tree_text = after;
        model.last_selection = model.recorded.back().second;
        check(same(vx_last_selected_range(ctx), model.last_selection));
        model.edit_before = vx_last_edit_range_before(ctx);
        model.edit_after = vx_last_edit_range_after(ctx);
    }
    vx_free(ctx, 1);
    return 0;
}
