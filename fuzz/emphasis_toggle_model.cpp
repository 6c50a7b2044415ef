// Runs the emphasis or strong command over a few selections of a text made of
// lines (paragraphs, list items, quotes, headings, definitions, table rows)
// holding words, blanks, punctuation, parentheses, links, code, maths and
// runs of "*" and "_", and checks the text, the selection list, the last
// selection and the last edit ranges exactly against a plain model of the
// toggle: trim and widen over markers, the removal rule, the caret cases,
// one pair of markers per block's part of the range with the enclosed spans
// of the same kind unwrapped and its lone markers of the kind escaped, the
// text between the first new marker and the last selected, a part's ends
// kept out of the quote markers inside it and moved out of the spans only
// one of them lies in (none going in where the whole part lies in code,
// maths or a link's destination), later selections moved past each edit, an
// earlier one that an edit reached cut to end where that edit began. The
// blocks and spans are read from the whole-document parse the command uses;
// everything else is the model's own. Without multiple selections the
// command changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "editing/vx_dialect.hpp"
#include "editing/vx_emphasis.h"
#include "editing/vx_highlight.h"
#include "markup/core/d_string.h"
#include "markup/engine.h"
#include "markup/extensions.h"
#include "markup/token_types.h"

#include "fuzz/vexlo_support.hpp"

namespace
{
using fuzz_support::boundary;
using fuzz_support::selections_of;
using fuzz_support::text_of;

// clang-format off
const char *const kPrefixes[] = {"", "", "", "- ", "* ", "1. ", "> ", "# ", "## ", ": ", "| ",
                                 "- - ", "> - ", "- > ", "> > ", "    "};
const char *const kIndents[] = {"", "", "", " ", "  "};
const char *const kWholeLines[] = {"|---|---|", "---", "===", "* * *"};
const char *const kPieces[] = {
    "a", "bc", "word", "x1", " ", " ", "  ", "\t", "*", "*", "**", "***", "****",
    "_", "_", "__", "___", "____", ".", ",", "!", "(", ")", "\\", " | ", " #", "#",
    "*****", "******", "\u00e9", "caf\u00e9", "`", "`a b`", "$", "$x+y$", "[", "](u)",
    "![", "\"",
};
// clang-format on

bool is_marker(char c)
{
    return c == '*' || c == '_';
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool is_blank_or_line_end(char c)
{
    return is_blank(c) || c == '\0' || c == '\n' || c == '\r';
}

// Whether a marker written at "at" would be escaped.
bool odd_backslashes_before(const std::string &text, uint64_t at)
{
    uint64_t run = 0;
    while (run < at && text[at - 1 - run] == '\\')
        run++;
    return run % 2 == 1;
}

struct span {
    uint64_t start, end;
};

struct segment {
    uint64_t start, end;
    std::vector<span> spans;    // spans of the command's kind in the block
    std::vector<uint64_t> lone; // its lone markers of the kind going in
};

// Lines and blocks have the types below the CriticMarkup marks.
bool is_block(token_type t)
{
    return t < TOKEN_CRITIC_ADD_OPEN || t == TOKEN_BLOCK_TABLE_ROW || t == TOKEN_BLOCK_TABLE_CELL ||
           t == TOKEN_BLOCK_EMPTY_LINE;
}

// The whole-document parse: the blocks that take markers with the part of
// the range they hold, per the stated rules for containers, text-bearing
// blocks and headings.
class parsed
{
  public:
    parsed(const Vexlo *ctx, const std::string &text) : text_(text)
    {
        source_ = d_string_new(nullptr);
        d_string_append_bytes(source_, text.data(), text.size());
        engine_ = vx_dialect_engine(ctx, source_);
        if (engine_) cvl_engine_parse_all(engine_);
    }
    parsed(const parsed &) = delete;
    parsed &operator=(const parsed &) = delete;
    ~parsed()
    {
        if (engine_) cvl_engine_destroy(engine_, false);
        d_string_free(source_, true);
    }

    // With inserting (markers of the byte "marker"), each part's ends keep
    // out of the spans as markers going in must, and its lone markers are
    // noted.
    std::vector<segment> segments(uint64_t location, uint64_t length, token_type kind,
                                  bool inserting, char marker) const
    {
        std::vector<segment> out;
        const token_type lone = marker == '_' ? TOKEN_MARK_UNDERSCORE : TOKEN_MARK_STAR;
        if (engine_)
            collect(engine_->root, location, location + length, kind, inserting ? lone : 0, out);
        return out;
    }

  private:
    static bool container(token_type t)
    {
        return t == TOKEN_ROOT || t == TOKEN_BLOCK_BLOCKQUOTE || t == TOKEN_BLOCK_DEFLIST ||
               (t >= TOKEN_BLOCK_LIST_BULLETED && t <= TOKEN_BLOCK_LIST_ITEM_TIGHT) ||
               (t >= TOKEN_BLOCK_TABLE && t <= TOKEN_BLOCK_TABLE_BODY) ||
               t == TOKEN_BLOCK_TABLE_ROW;
    }
    // A setext heading counts as text: its range ends before the underline.
    static bool text_bearing(token_type t)
    {
        return t == TOKEN_LINE_LIST_BULLETED || t == TOKEN_LINE_LIST_ENUMERATED ||
               t == TOKEN_BLOCK_DEFINITION || t == TOKEN_BLOCK_PARA || t == TOKEN_BLOCK_TERM ||
               t == TOKEN_BLOCK_TABLE_CELL || t == TOKEN_BLOCK_SETEXT_1 ||
               t == TOKEN_BLOCK_SETEXT_2;
    }
    static bool heading(token_type t) { return t >= TOKEN_BLOCK_H1 && t <= TOKEN_BLOCK_H6; }

    // The spans of the kind outside code, maths and link destinations: the
    // markers of one in there are bytes of the code or the address.
    static void spans_in(const token *chain, token_type kind, std::vector<span> &out)
    {
        for (const token *t = chain; t; t = t->next) {
            if (as_written(t)) continue;
            if (t->type == kind) out.push_back({t->start, t->start + t->len});
            spans_in(t->child, kind, out);
        }
    }

    // The markers in [s, e) that the parse pairs with none, outside code,
    // maths and link destinations.
    static void lone_in(const token *chain, token_type lone, uint64_t s, uint64_t e,
                        std::vector<uint64_t> &out)
    {
        for (const token *t = chain; t; t = t->next) {
            if (as_written(t)) continue;
            if (t->type == lone && s <= t->start && t->start < e) out.push_back(t->start);
            lone_in(t->child, lone, s, e, out);
        }
    }

    bool blank_only(const token *t) const
    {
        if (t->type == TOKEN_MARK_SPACES_SHORT) return true;
        if (t->type != TOKEN_TEXT || t->len == 0) return false;
        for (uint64_t i = t->start; i < t->start + t->len; i++)
            if (!is_blank(text_[i])) return false;
        return true;
    }

    // Blank lines a block ends with are none of its text; nor are the bytes
    // that no token without children covers (the quote markers of a quoted
    // paragraph's later lines, inside a span or not). A one-sided caret or
    // tilde covers its own mark.
    static bool covered(const token *block, uint64_t at)
    {
        const token *c = block->child;
        while (c && !(c->start <= at && at < c->start + c->len))
            c = c->next;
        if (!c || c->type == TOKEN_BLOCK_BLANK_LINES) return false;
        for (;;) {
            if (!c->child) return true;
            if ((c->type == TOKEN_MARK_CARET || c->type == TOKEN_MARK_TILDE) &&
                at < c->child->start)
                return true;
            const token *inner = c->child;
            while (inner && !(inner->start <= at && at < inner->start + inner->len))
                inner = inner->next;
            if (!inner) return false;
            c = inner;
        }
    }

    // Every token of the chains under t, children before their siblings.
    static void descendants(const token *t, std::vector<const token *> &out)
    {
        for (const token *c = t->child; c; c = c->next) {
            out.push_back(c);
            descendants(c, out);
        }
    }

    // Code, maths and a link's destination: markers there would be text.
    static bool as_written(const token *t)
    {
        return t->type == TOKEN_SPAN_CODE || t->type == TOKEN_SPAN_MATH || link_target(t);
    }
    static bool link_target(const token *t)
    {
        return t->type == TOKEN_SPAN_PAREN && t->prev &&
               (t->prev->type == TOKEN_SPAN_BRACKET || t->prev->type == TOKEN_SPAN_BRACKET_IMAGE);
    }

    // A pair's ends: out of a mark of several bytes split between two bytes
    // other than blanks; then, read past the marker runs at its ends (but
    // for a run that is an edge of a span holding the end), out to
    // the edge of the outermost span holding one end but not the other; out
    // of a link's destination to its text and out of its text over its
    // destination. None when a span holding both is code, maths or a
    // destination.
    bool keep_to_spans(const token *block, uint64_t &s, uint64_t &e) const
    {
        std::vector<const token *> all;
        descendants(block, all);
        const auto inside = [](const token *t, uint64_t at) {
            return t->start < at && at < t->start + t->len;
        };
        for (const token *t : all) {
            if (t->child || t->type == TOKEN_TEXT) continue;
            if (inside(t, s) && !is_blank_or_line_end(text_[s - 1]) &&
                !is_blank_or_line_end(text_[s]))
                s = t->start;
            if (inside(t, e) && !is_blank_or_line_end(text_[e - 1]) &&
                !is_blank_or_line_end(text_[e]))
                e = t->start + t->len;
        }
        uint64_t a = s, b = e;
        while (a < b && is_marker(text_[a]))
            a++;
        while (b > a && is_marker(text_[b - 1]))
            b--;
        // An end whose run holds an edge of a span around that end (a
        // span's opening run before the range's end, its closing run after
        // the range's start) is read where it is, inside that span.
        const auto run_edges_span = [&](uint64_t at, uint64_t low, uint64_t high) {
            for (const token *t : all)
                if (t->child && !is_block(t->type) && inside(t, at) &&
                    ((low <= t->start && t->start <= high) ||
                     (low <= t->start + t->len && t->start + t->len <= high)))
                    return true;
            return false;
        };
        if (run_edges_span(s, s, a)) a = s;
        if (run_edges_span(e, b, e)) b = e;
        const token *outer_a = nullptr, *outer_b = nullptr;
        for (const token *t : all) {
            if (!t->child || is_block(t->type)) continue;
            if (inside(t, a) && inside(t, b) && as_written(t)) return false;
            const auto wider = [&](const token *o) { return !o || t->len > o->len; };
            if (inside(t, a) && !inside(t, b) && wider(outer_a)) outer_a = t;
            if (inside(t, b) && !inside(t, a) && wider(outer_b)) outer_b = t;
        }
        if (outer_a) s = std::min<uint64_t>(s, outer_a->start);
        if (outer_b) e = std::max<uint64_t>(e, outer_b->start + outer_b->len);
        for (const token *t : all) {
            if (!link_target(t)) continue;
            if (t->start == s) s = t->prev->start;
            if (t->start == e) e = t->start + t->len;
        }
        return true;
    }

    // lone: the type of the lone markers of the kind going in; 0 when
    // removing.
    void collect(const token *chain, uint64_t from, uint64_t to, token_type kind, token_type lone,
                 std::vector<segment> &out) const
    {
        const bool inserting = lone != 0;
        for (const token *t = chain; t; t = t->next) {
            if (!(t->start < to && t->start + t->len > from)) continue;
            if (container(t->type)) {
                collect(t->child, from, to, kind, lone, out);
                continue;
            }
            bool is_heading = heading(t->type);
            if (!is_heading && !text_bearing(t->type)) continue;
            const token *first = t->child;
            uint64_t start = t->start;
            if (first) {
                // Indentation before a block's marker stays outside with it,
                // and so does the item's marker before a heading's own.
                const auto leading_marker = [](const token *m) {
                    return m->type == TOKEN_MARK_BLOCKQUOTE || m->type == TOKEN_MARK_LIST_BULLET ||
                           m->type == TOKEN_MARK_LIST_ENUMERATOR;
                };
                const token *marker = first;
                while (marker->next &&
                       (blank_only(marker) || (is_heading && leading_marker(marker))))
                    marker = marker->next;
                bool leading = leading_marker(marker);
                start = is_heading || leading ? marker->start + marker->len : first->start;
            }
            // The ":" that starts a definition stays outside, as a list
            // marker does.
            if (t->type == TOKEN_BLOCK_DEFINITION) {
                while (start < t->start + t->len && is_blank(text_[start]))
                    start++;
                if (start < t->start + t->len && text_[start] == ':') start++;
            }
            uint64_t s = std::max(start, from);
            uint64_t e = std::min<uint64_t>(t->start + t->len, to);
            if (s >= e) continue;
            // Uncovered bytes (the quote markers of a quoted paragraph's
            // later lines) stay outside, with the blanks at the ends.
            const auto text_at = [&](uint64_t at) { return !t->child || covered(t, at); };
            while (s < e && (!text_at(s) || is_blank(text_[s])))
                s++;
            while (e > s && (!text_at(e - 1) || is_blank_or_line_end(text_[e - 1])))
                e--;
            if (is_heading) {
                // A closing "#" run stays outside; a "#" ending a word ("C#")
                // or a run of seven or more is no closing run.
                uint64_t kept = e;
                while (kept > s && text_[kept - 1] == '#')
                    kept--;
                if (e - kept <= 6 && (kept == s || is_blank(text_[kept - 1]))) e = kept;
                while (e > s && is_blank_or_line_end(text_[e - 1]))
                    e--;
            }
            // No marker goes right after an escaping backslash: one ending
            // the part stays after the closer, one before it inside the
            // range goes after the opener.
            if (s < e && odd_backslashes_before(text_, e)) e--;
            if (s < e && s > from && odd_backslashes_before(text_, s)) s--;
            // A block with only blanks in the range takes no empty pair.
            if (s == e || (inserting && !keep_to_spans(t, s, e))) continue;
            segment seg{s, e, {}, {}};
            spans_in(t->child, kind, seg.spans);
            if (inserting) lone_in(t->child, lone, s, e, seg.lone);
            out.push_back(std::move(seg));
        }
    }

    const std::string &text_;
    DString *source_ = nullptr;
    cvl_engine *engine_ = nullptr;
};

struct model_edit {
    uint64_t location, length; // the range replaced
    std::string text;          // its new text
    range selection;
};

// Markers go between characters: a range widens to whole characters, a
// caret moves to its character's start.
range whole_characters(const std::string &text, range r)
{
    uint64_t start = r.location;
    while (start > 0 && start < text.size() &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        start--;
    const uint64_t end = r.length == 0 ? start : boundary(text, r.location + r.length);
    return {start, end - start};
}

// One range through the toggle; none when it has nothing to mark.
std::optional<model_edit> toggle(const Vexlo *ctx, const std::string &text, range asked,
                                 bool strong, const std::string &marker)
{
    const uint64_t m = marker.size();
    asked = whole_characters(text, asked);
    uint64_t loc = std::min<uint64_t>(asked.location, text.size());
    uint64_t len = std::min<uint64_t>(asked.length, text.size() - loc);
    while (len > 0 && is_blank_or_line_end(text[loc])) {
        loc++;
        len--;
    }
    while (len > 0 && is_blank_or_line_end(text[loc + len - 1]))
        len--;
    while (loc > 0 && is_marker(text[loc - 1])) {
        loc--;
        len++;
    }
    while (loc + len < text.size() && is_marker(text[loc + len]))
        len++;
    uint64_t lead = 0, trail = 0;
    while (lead < len && is_marker(text[loc + lead]))
        lead++;
    while (trail < len && is_marker(text[loc + len - 1 - trail]))
        trail++;

    std::string opening = marker, closing = marker;
    bool only_markers = lead == len;
    if (lead != 0 && lead == trail && len >= 2 * m &&
        ((only_markers && (lead == 6 || lead == 2 * m)) ||
         (len > lead && (lead == 3 || lead == m))))
        opening = closing = "";

    if (asked.length == 0) {
        const uint64_t l0 = asked.location;
        if (loc == l0 && len > 0 && (lead == m || lead == 3))
            return model_edit{loc, 0, "", {l0 + m, 0}};
        // A run wholly on one side of the caret stays: the pair goes in at
        // the caret.
        if (l0 <= loc || l0 >= loc + len) {
            if (l0 > loc) loc += len;
            len = 0;
        }
        if (len == 0) {
            // A pair after an escaping backslash would be text.
            if (odd_backslashes_before(text, loc)) return std::nullopt;
            return model_edit{loc, 0, marker + marker, {l0 + m, 0}};
        }
        if (len == 6) {
            uint64_t at = loc + (strong ? 1 : 2);
            return model_edit{at, strong ? 4u : 2u, "", {at, 0}};
        }
        if (len == 4 && strong) return model_edit{loc, 4, "", {loc, 0}};
        if (len == 2 && !strong) return model_edit{loc, 2, "", {loc, 0}};
        if (len == 4 || len == 2) {
            loc += len / 2;
            len = 0;
        }
    }

    // No marker goes right after an escaping backslash: one before the range
    // goes into it, one ending it stays out, and a range of it alone marks
    // nothing.
    if (!opening.empty() && len > 0 && odd_backslashes_before(text, loc)) {
        loc--;
        len++;
    }
    if (!closing.empty() && len > 0 && odd_backslashes_before(text, loc + len) && --len == 0)
        return std::nullopt;
    parsed parse(ctx, text);
    std::vector<segment> segments = parse.segments(
        loc, len, strong ? TOKEN_SPAN_STRONG : TOKEN_SPAN_EMPH, !opening.empty(), marker[0]);
    // The range takes in what its parts were widened to.
    for (const segment &seg : segments) {
        const uint64_t end = std::max(loc + len, seg.end);
        loc = std::min(loc, seg.start);
        len = end - loc;
    }
    std::string result;
    // Where the text between the new markers lies in the result.
    std::optional<span> inner;
    if (segments.empty()) {
        // Where no block takes text only a caret's empty pair goes in; a
        // selection of blanks or line ends, trimmed to nothing, gets none.
        if (len > 0 || asked.length > 0) return std::nullopt;
        result = opening + closing;
    } else {
        // Marker bytes of the enclosed spans of the kind go, lone ones get a
        // backslash; each segment gets its pair.
        std::vector<bool> dropped(len, false), escaped(len, false);
        for (const segment &seg : segments)
            for (const span &s : seg.spans) {
                if (s.start < loc || s.end > loc + len) continue;
                for (uint64_t k = 0; k < m; k++) {
                    dropped[s.start + k - loc] = true;
                    dropped[s.end - 1 - k - loc] = true;
                }
            }
        for (const segment &seg : segments)
            for (uint64_t at : seg.lone)
                escaped[at - loc] = true;
        for (uint64_t p = loc; p < loc + len; p++) {
            for (const segment &seg : segments)
                if (seg.start == p) {
                    result += opening;
                    if (!inner) inner = span{result.size(), 0};
                }
            if (escaped[p - loc]) result += '\\';
            if (!dropped[p - loc]) result += text[p];
            for (const segment &seg : segments)
                if (seg.end == p + 1) {
                    inner->end = result.size();
                    result += closing;
                }
        }
    }
    // Inserting, the text between the first opening marker and the last
    // closing one; removing, the whole new text.
    if (inner && !opening.empty())
        return model_edit{loc, len, result, {loc + inner->start, inner->end - inner->start}};
    uint64_t markers = opening.size() + closing.size();
    return model_edit{
        loc,
        len,
        result,
        {loc + opening.size(), result.size() >= markers ? result.size() - markers : 0}};
}

// A later selection moved past an edit: behind the edit it moves by the
// change in length; a part the edit reached over ends at the edit's new end.
uint64_t moved(uint64_t position, uint64_t old_end, int64_t delta, uint64_t text_length)
{
    int64_t p = static_cast<int64_t>(std::max(position, old_end)) + delta;
    return static_cast<uint64_t>(std::clamp<int64_t>(p, 0, static_cast<int64_t>(text_length)));
}

unsigned long long ull(uint64_t v)
{
    return static_cast<unsigned long long>(v);
}

void check(bool ok)
{
    if (!ok) __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const uint8_t bits = data.ConsumeIntegral<uint8_t>();
    const bool strong = bits & 1;
    uint64_t options = bits & 2 ? 0 : SMART_MULTI_SELECTION;
    if (bits & 4) options |= SMART_CVL_EMPH_UNDER;
    if (bits & 8) options |= SMART_CVL_STRONG_UNDER;
    uint64_t extensions = 0;
    if (bits & 16) extensions |= EXT_COMPATIBILITY;
    if (bits & 32) extensions |= EXT_NOTES;
    if (bits & 64) extensions |= EXT_CRITIC;
    if (bits & 128) extensions |= EXT_SMART;
    // Bookkeeping that must not change what the command writes.
    const uint8_t more = data.ConsumeIntegral<uint8_t>();
    if (more & 1) options |= SMART_RECORD_HISTORY;
    if (more & 2) options |= SMART_COUNT;
    // Selections may also start or end inside a character.
    const bool on_boundaries = !(more & 4);

    std::string text;
    const size_t lines = data.ConsumeIntegralInRange<size_t>(1, 8);
    for (size_t i = 0; i < lines; i++) {
        if (data.ConsumeIntegralInRange<int>(0, 7) == 0) {
            text += data.PickValueInArray(kWholeLines);
        } else {
            const char *prefix = data.PickValueInArray(kPrefixes);
            if (*prefix) text += data.PickValueInArray(kIndents);
            text += prefix;
            const size_t pieces = data.ConsumeIntegralInRange<size_t>(1, 10);
            for (size_t k = 0; k < pieces; k++) {
                const char *piece = data.PickValueInArray(kPieces);
                // Indentation only ever comes before a block marker.
                if (k == 0 && is_blank(*piece)) piece = "a";
                text += piece;
            }
        }
        if (i + 1 < lines)
            text += data.PickValueInArray({"\n", "\n", "\n\n", "\r\n"});
        else if (data.ConsumeBool())
            text += "\n";
    }

    // Sorted selections that do not overlap, so that normalising keeps them
    // as they are.
    std::vector<range> selections;
    uint64_t from = 0;
    const auto position = [&](uint64_t low) {
        const uint64_t at = data.ConsumeIntegralInRange<uint64_t>(low, text.size());
        return on_boundaries ? boundary(text, at) : at;
    };
    const size_t count = data.ConsumeIntegralInRange<size_t>(1, 4);
    for (size_t i = 0; i < count && from <= text.size(); i++) {
        uint64_t at = position(from);
        uint64_t end = data.ConsumeBool() ? at : position(at);
        selections.push_back({at, end - at});
        from = end;
    }

    Vexlo *ctx = vx_new(text.data(), text.size(), options);
    if (!ctx) return 0;
    vx_set_cvl_extensions(ctx, extensions);
    vx_set_selected_ranges(ctx, selections.data(), selections.size());
    strong ? vx_add_strong(ctx) : vx_add_emphasis(ctx);

    if (!(options & SMART_MULTI_SELECTION)) {
        check(text_of(ctx) == text);
        const range none{VX_NONE, VX_NONE};
        check(vx_range_equal(vx_last_selected_range(ctx), none));
        check(vx_range_equal(vx_last_edit_range_before(ctx), none));
        check(vx_range_equal(vx_last_edit_range_after(ctx), none));
        vx_free(ctx, 1);
        return 0;
    }

    std::string marker = strong ? (options & SMART_CVL_STRONG_UNDER ? "__" : "**")
                                : (options & SMART_CVL_EMPH_UNDER ? "_" : "*");
    std::string expected = text;
    std::vector<range> results = selections;
    // Per selection, the range its edit replaced and the range its new text
    // took; only the latter moves with later edits.
    std::vector<range> before(selections.size()), after(selections.size());
    // A selection that a later one's edit reached is cut to end where that
    // edit began: the text before it is the only text that stayed.
    uint64_t unchanged = expected.size();
    // The span of all edits: the earliest place one began, and the shortest
    // tail of the text that one left alone.
    uint64_t span_start = VX_NONE, kept_tail = VX_NONE;
    bool first_unmarked = false;
    for (size_t i = selections.size(); i-- > 0;) {
        range s = selections[i];
        s.location = std::min<uint64_t>(s.location, unchanged);
        s.length = std::min<uint64_t>(s.length, unchanged - s.location);
        const std::optional<model_edit> edit = toggle(ctx, expected, s, strong, marker);
        if (!edit) {
            // No edit: the selection stays, cut as above, and the command
            // leaves no last selection for it.
            results[i] = s;
            before[i] = after[i] = {VX_NONE, VX_NONE};
            if (i == 0) first_unmarked = true;
            continue;
        }
        const model_edit &e = *edit;
        unchanged = std::min<uint64_t>(unchanged, e.location);
        expected.replace(e.location, e.length, e.text);
        span_start = std::min(span_start, e.location);
        kept_tail = std::min<uint64_t>(kept_tail, expected.size() - e.location - e.text.size());
        results[i] = e.selection;
        before[i] = {e.location, e.length};
        after[i] = {e.location, e.text.size()};
        const int64_t delta = static_cast<int64_t>(e.text.size()) - static_cast<int64_t>(e.length);
        const uint64_t old_end = e.location + e.length;
        // A range before the edit or touching its start stays.
        const auto shift = [&](range &r) {
            if (r.location < e.location && vx_range_end(r) <= e.location) return;
            const uint64_t start = moved(r.location, old_end, delta, expected.size());
            const uint64_t end = moved(vx_range_end(r), old_end, delta, expected.size());
            r = {start, end - start};
        };
        for (size_t j = i + 1; j < results.size(); j++) {
            shift(results[j]);
            if (after[j].location != VX_NONE) shift(after[j]);
        }
    }

    std::vector<range> got = selections_of(ctx);
    const range none{VX_NONE, VX_NONE};
    const bool edited = span_start != VX_NONE;
    bool same =
        text_of(ctx) == expected && got.size() == results.size() &&
        vx_range_equal(vx_last_selected_range(ctx), first_unmarked ? none : results[0]) &&
        vx_range_equal(vx_last_edit_range_before(ctx),
                       edited ? range{span_start, text.size() - kept_tail - span_start} : none) &&
        vx_range_equal(vx_last_edit_range_after(ctx),
                       edited ? range{span_start, expected.size() - kept_tail - span_start} : none);
    for (size_t i = 0; same && i < got.size(); i++)
        same = vx_range_equal(got[i], results[i]);
    if (!same) {
        fprintf(stderr, "text   [%s]\ngot    [%s]\nmodel  [%s]\n", text.c_str(),
                text_of(ctx).c_str(), expected.c_str());
        for (size_t i = 0; i < selections.size(); i++)
            fprintf(stderr, "selection (%llu,%llu) got (%llu,%llu) model (%llu,%llu)\n",
                    ull(selections[i].location), ull(selections[i].length),
                    ull(i < got.size() ? got[i].location : 0),
                    ull(i < got.size() ? got[i].length : 0), ull(results[i].location),
                    ull(results[i].length));
        range eb = vx_last_edit_range_before(ctx), ea = vx_last_edit_range_after(ctx);
        fprintf(stderr, "last edits got (%llu,%llu) (%llu,%llu)\n", ull(eb.location),
                ull(eb.length), ull(ea.location), ull(ea.length));
        for (size_t i = 0; i < selections.size(); i++)
            fprintf(stderr, "model edit (%llu,%llu) -> (%llu,%llu)\n", ull(before[i].location),
                    ull(before[i].length), ull(after[i].location), ull(after[i].length));
        __builtin_trap();
    }
    vx_free(ctx, 1);
    return 0;
}
