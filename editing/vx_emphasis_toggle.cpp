// Toggling emphasis or strong markers on one range of a parsed text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editing/vx_emphasis.h"
#include "editing/vx_escape.hpp"
#include "editing/vx_nested_markers.hpp"
#include "markup/definition_blocks.h"
#include "markup/output_formats.h"
#include "markup/token_types.h"
#include "markup/token_walk.hpp"

namespace
{
bool is_marker(char c)
{
    return c == '*' || c == '_';
}

bool is_blank_or_line_end(char c)
{
    return c == ' ' || c == '\t' || c == '\0' || c == '\n' || c == '\r';
}

struct toggle {
    const DString *source;
    uint64_t location; // the range to replace, widened over markers
    uint64_t length;
    uint64_t lead;
    uint64_t trail;
    const char *opening_marker; // the command's markers
    const char *closing_marker;
    const char *opening; // what goes in: the markers, or nothing when removing
    const char *closing;
    uint64_t marker; // length of the command's marker
    bool strong;
    bool emphasis;
    bool caret; // the selection as given was empty
};

// The range holds a whole emphasis or strong span when its marker runs
// match: its markers are then removed rather than added.
bool removes_markers(const toggle &t)
{
    if (t.lead == 0 || t.lead != t.trail || t.length < 2 * t.marker) return false;
    bool only_markers = t.lead == t.length;
    if (only_markers) return t.lead == 6 || t.lead == 2 * t.marker;
    return t.length > t.lead && (t.lead == 3 || t.lead == t.marker);
}

// The types below the CriticMarkup marks are those of lines and blocks.
bool is_block(const token *t)
{
    return t->type < TOKEN_CRITIC_ADD_OPEN || t->type == TOKEN_BLOCK_TABLE_ROW ||
           t->type == TOKEN_BLOCK_TABLE_CELL || t->type == TOKEN_BLOCK_EMPTY_LINE;
}

// The inline spans of block that hold "at" strictly inside, outermost first.
std::vector<token *> spans_around(token *block, uint64_t at)
{
    std::vector<token *> spans;
    for (token *t = token_child_at_offset(block, at); t && t->start < at;
         t = token_child_at_offset(t, at))
        if (t->child && !is_block(t)) spans.push_back(t);
    return spans;
}

// The mark of several bytes ("![", "``", "&amp;") that holds "at" between
// two of its bytes other than blanks: a marker there would split it into
// text.
token *mark_around(token *block, const char *text, uint64_t at)
{
    token *t = token_child_at_offset(block, at);
    while (t && t->child)
        t = token_child_at_offset(t, at);
    return t && t->start < at && t->type != TOKEN_TEXT && !is_blank_or_line_end(text[at - 1]) &&
                   !is_blank_or_line_end(text[at])
               ? t
               : nullptr;
}

// Code, maths, addresses and tags: the page shows their bytes as written.
bool shown_as_written(token *t, const char *text, cvl_writer_state *links)
{
    return t->type == TOKEN_SPAN_CODE || t->type == TOKEN_SPAN_MATH ||
           vexlo::copied_as_written(t, text, links);
}

// A link's destination or label: it makes one link with the text before it.
bool is_link_target(token *t, const char *text, cvl_writer_state *links)
{
    return t->prev &&
           (t->prev->type == TOKEN_SPAN_BRACKET || t->prev->type == TOKEN_SPAN_BRACKET_IMAGE) &&
           vexlo::copied_as_written(t, text, links);
}

token *link_target_at(token *block, uint64_t at, const char *text, cvl_writer_state *links)
{
    return corvelle::find_token(
        block->child, [&](token *t) { return t->start == at && is_link_target(t, text, links); });
}

// The spans an end of the range lies in. A marker run at the end, taken in
// with the range, makes one run with the new marker, which the parse
// splits: the end is read past the run, at "inner". But when the run is an
// edge of a span that holds the end itself (the range ends after a span's
// opening run or starts at its closing run), the end lies in that span.
std::vector<token *> spans_at_end(token *block, uint64_t at, uint64_t inner)
{
    std::vector<token *> spans = spans_around(block, at);
    const uint64_t low = std::min(at, inner), high = std::max(at, inner);
    const auto in_run = [&](uint64_t edge) { return low <= edge && edge <= high; };
    const bool run_edges_one = std::any_of(spans.begin(), spans.end(), [&](const token *t) {
        return in_run(t->start) || in_run(t->start + t->len);
    });
    return run_edges_one ? spans : spans_around(block, inner);
}

// A pair of markers never pairs across the edge of another inline span, so
// a part's end inside a span the other end is not in moves out to that
// span's edge, and one between a link's text and its target to the link's
// edge. A part wholly inside a span shown as written gets no markers: false.
bool keep_to_spans(token *segment, const char *text, cvl_writer_state *links)
{
    token *block = segment->child;
    uint64_t start = segment->start, end = segment->start + segment->len;
    if (token *mark = mark_around(block, text, start)) start = mark->start;
    if (token *mark = mark_around(block, text, end)) end = mark->start + mark->len;
    uint64_t inner_start = start, inner_end = end;
    while (inner_start < inner_end && is_marker(text[inner_start]))
        inner_start++;
    while (inner_end > inner_start && is_marker(text[inner_end - 1]))
        inner_end--;
    const std::vector<token *> at_start = spans_at_end(block, start, inner_start);
    const std::vector<token *> at_end = spans_at_end(block, end, inner_end);
    size_t shared = 0;
    for (; shared < at_start.size() && shared < at_end.size() && at_start[shared] == at_end[shared];
         shared++)
        if (shown_as_written(at_start[shared], text, links)) return false;
    if (shared < at_start.size()) start = std::min<uint64_t>(start, at_start[shared]->start);
    if (shared < at_end.size())
        end = std::max<uint64_t>(end, at_end[shared]->start + at_end[shared]->len);
    if (token *target = link_target_at(block, start, text, links)) start = target->prev->start;
    if (token *target = link_target_at(block, end, text, links)) end = target->start + target->len;
    segment->start = start;
    segment->len = end - start;
    return true;
}

// Keeps each segment's markers outside the spans it ends in, and widens
// the range to the segments; a segment that takes no markers is left
// empty. False when none takes any.
bool keep_segments_to_spans(stack *segments, toggle &t, cvl_writer_state *links)
{
    uint64_t start = t.location, end = t.location + t.length;
    bool any = false;
    for (size_t i = 0; i < segments->count; i++) {
        auto *segment = static_cast<token *>(segments->items[i]);
        if (!keep_to_spans(segment, t.source->text, links)) {
            segment->len = 0;
            continue;
        }
        any = true;
        start = std::min<uint64_t>(start, segment->start);
        end = std::max<uint64_t>(end, segment->start + segment->len);
    }
    t.location = start;
    t.length = end - start;
    return any;
}

// Removes from part, which holds or stands for the bytes of the segment,
// the markers of the command's kind that lie wholly in the range. Only
// positions decide what goes.
void strip_segment(DString *part, const token *segment, const toggle &t, cvl_writer_state *links)
{
    token *block = segment->child;
    if (!block || !block->child) return;
    // Positions in the part count from the segment's start.
    int64_t shift = static_cast<int64_t>(t.location) - static_cast<int64_t>(segment->start);
    vexlo::strip_nested_markers(part, block->child, t.strong ? TOKEN_SPAN_STRONG : TOKEN_SPAN_EMPH,
                                &shift, t.location, t.length, t.source->text, links);
}

// One byte per byte of the segment: 'e' where the parse reads a lone marker
// of the kind going in, '.' elsewhere. Such a marker would pair with the new
// ones and cut the span short, so it goes in escaped; in code, maths, an
// address or a tag the page shows it as written.
DString *lone_markers(const token *segment, const toggle &t, cvl_writer_state *links)
{
    DString *marks = d_string_new(nullptr);
    if (!marks) return nullptr;
    for (uint64_t i = 0; i < segment->len; i++)
        d_string_append_char(marks, '.');
    const uint16_t lone = *t.opening == '_' ? TOKEN_MARK_UNDERSCORE : TOKEN_MARK_STAR;
    const uint64_t end = segment->start + segment->len;
    token *block = segment->child;
    corvelle::walk_tokens(block ? block->child : nullptr, [&](token *c) {
        if (c->start >= end || c->start + c->len <= segment->start ||
            shown_as_written(c, t.source->text, links))
            return false;
        if (c->type == lone) marks->text[c->start - segment->start] = 'e';
        return true;
    });
    return marks;
}

// Appends a segment's text without the markers of the command's kind that
// lie wholly in the range and, when markers go in, with its lone markers of
// that kind escaped.
bool append_stripped(DString *result, const token *segment, const toggle &t,
                     cvl_writer_state *links)
{
    DString *part = d_string_new(nullptr);
    if (!part) return false;
    d_string_append_bytes(part, t.source->text + segment->start, segment->len);
    strip_segment(part, segment, t, links);
    if (!*t.opening) {
        d_string_append_bytes(result, part->text, part->length);
        d_string_free(part, true);
        return true;
    }
    // The marks lose the same positions as the text, so they stay in step.
    DString *marks = lone_markers(segment, t, links);
    if (!marks) {
        d_string_free(part, true);
        return false;
    }
    strip_segment(marks, segment, t, links);
    for (uint64_t i = 0; i < part->length; i++) {
        if (marks->text[i] == 'e') d_string_append_char(result, '\\');
        d_string_append_char(result, part->text[i]);
    }
    d_string_free(marks, true);
    d_string_free(part, true);
    return true;
}

// Where the text between new markers lies in the result: from the end of
// the first opening marker to the start of the last closing one.
struct enclosed {
    uint64_t start = 0;
    uint64_t end = 0;
    bool found = false;
};

// Appends the range with a pair of markers around each segment left.
bool append_marked(DString *result, const stack *segments, const toggle &t, cvl_writer_state *links,
                   enclosed &inner)
{
    const char *text = t.source->text;
    uint64_t copied = t.location;
    for (size_t i = 0; i < segments->count; i++) {
        auto *segment = static_cast<token *>(segments->items[i]);
        if (segment->len == 0) continue;
        d_string_append_bytes(result, text + copied, segment->start - copied);
        d_string_append(result, t.opening);
        if (!inner.found) inner = {result->length, 0, true};
        if (!append_stripped(result, segment, t, links)) return false;
        inner.end = result->length;
        d_string_append(result, t.closing);
        copied = segment->start + segment->len;
    }
    d_string_append_bytes(result, text + copied, t.location + t.length - copied);
    return true;
}

// Copies the range and puts a pair of markers around each block's part of
// it, removing the markers of the same kind that the pair encloses and
// escaping the lone ones of its marker. The
// copy is built front to back, one segment at a time (inserting into one
// copy of the range moved the rest of it every time: quadratic in the
// blocks). A span loses its markers only when it lies wholly in the range,
// and a span's markers are never the blanks, block markers or closing "#"
// that a segment leaves out, so each segment's markers lie in the segment.
// Markers going in may widen the range to the spans its ends lie in.
DString *insert_markers(cvl_engine *engine, toggle &t, enclosed &inner)
{
    DString *result = d_string_new(nullptr);
    if (!result) return nullptr;
    stack *segments = vx_text_segments_for_range(engine, t.location, t.length);
    if (!segments || segments->count == 0) {
        // No block takes text there: only a caret's empty pair goes in, since
        // markers around a fence or a list, quote or heading marker would
        // break the block. A selection of blanks or line ends trims to
        // nothing there, often right before the next block's marker.
        if (t.caret && t.length == 0) {
            d_string_append(result, t.opening);
            d_string_append(result, t.closing);
        } else {
            d_string_free(result, true);
            result = nullptr;
        }
    } else {
        // The parse's definitions and headers tell which labels name links.
        cvl_process_definitions(engine);
        cvl_header_label_links(engine);
        cvl_table_caption_links(engine);
        cvl_writer_state *links = cvl_writer_state_create(engine, OUT_HTML);
        // Removing markers moves no segment: nothing goes in to cross a span.
        const bool marked = (!*t.opening || keep_segments_to_spans(segments, t, links)) &&
                            append_marked(result, segments, t, links, inner);
        if (!marked) {
            d_string_free(result, true);
            result = nullptr;
        }
        cvl_writer_state_destroy(links);
    }
    vx_text_segments_free(segments);
    cvl_engine_clear(engine); // frees the parse tree
    return result;
}

struct caret_edit {
    bool done;  // false: go on inserting markers over t's range
    char *text; // the replacement when done (malloc'ed); null: no edit
    uint64_t caret;
};

char *new_text(const char *first, const char *second)
{
    size_t a = strlen(first);
    size_t b = strlen(second);
    char *text = static_cast<char *>(malloc(a + b + 1));
    if (!text) return nullptr;
    memcpy(text, first, a);
    memcpy(text + a, second, b + 1);
    return text;
}

// A caret (an empty selection): markers around it are stepped over or
// removed, or a new empty pair goes in. May narrow t to where a pair of the
// command's markers is to be inserted instead.
caret_edit caret_toggle(toggle &t, uint64_t asked_location)
{
    if (t.location == asked_location && (t.lead == t.marker || t.lead == 3)) {
        // The caret stands before a closing marker: it steps over it.
        t.length = 0;
        return {true, new_text("", ""), asked_location + t.marker};
    }
    if (asked_location <= t.location || asked_location >= t.location + t.length) {
        // A run wholly on one side of the caret belongs to a span the caret
        // only touches: it stays, and the new pair goes in at the caret.
        if (asked_location > t.location) t.location += t.length;
        t.length = 0;
    }
    if (t.length == 0) {
        // A pair written right after an escaping backslash would be text.
        if (vexlo::escapes_next(t.source->text, t.location)) return {true, nullptr, 0};
        // A new empty pair with the caret between its markers.
        return {true, new_text(t.opening_marker, t.closing_marker), asked_location + t.marker};
    }
    if (t.length == 6 && (t.strong || t.emphasis)) {
        // Both spans, empty: the command's own markers go.
        t.location += t.strong ? 1 : 2;
        t.length = t.strong ? 4 : 2;
        return {true, new_text("", ""), t.location};
    }
    if ((t.length == 4 && t.strong) || (t.length == 2 && t.emphasis && !t.strong))
        return {true, new_text("", ""), t.location};
    if (t.length == 4 || t.length == 2) {
        // An empty span of the other kind: the new pair goes inside it.
        t.location += t.length / 2;
        t.length = 0;
    }
    return {false, nullptr, 0};
}
} // namespace

void vx_trim_to_markers(const DString *string, uint64_t *location, uint64_t *length,
                        uint64_t *out_lead, uint64_t *out_trail)
{
    if (!string || !location || !length) return;
    const char *text = string->text;
    uint64_t start = *location;
    uint64_t count = *length;
    if (start > string->length) start = string->length;
    if (count > string->length - start) count = string->length - start;

    while (count > 0 && is_blank_or_line_end(text[start])) {
        start++;
        count--;
    }
    while (count > 0 && is_blank_or_line_end(text[start + count - 1]))
        count--;
    while (start > 0 && is_marker(text[start - 1])) {
        start--;
        count++;
    }
    while (start + count < string->length && is_marker(text[start + count]))
        count++;

    uint64_t lead = 0;
    while (lead < count && is_marker(text[start + lead]))
        lead++;
    uint64_t trail = 0;
    while (trail < count && is_marker(text[start + count - 1 - trail]))
        trail++;
    *location = start;
    *length = count;
    if (out_lead) *out_lead = lead;
    if (out_trail) *out_trail = trail;
}

char *vx_toggle_markers(cvl_engine *engine, uint64_t *location, uint64_t *length,
                        uint64_t *out_selection_location, uint64_t *out_selection_length,
                        const char *opening_marker, const char *closing_marker, bool strong,
                        bool emphasis)
{
    if (!engine || !engine->source || !location || !length || !out_selection_location ||
        !out_selection_length || !opening_marker || !closing_marker)
        return nullptr;
    const uint64_t asked_location = *location;
    const uint64_t asked_length = *length;
    *out_selection_location = asked_location;
    *out_selection_length = asked_length;

    toggle t{};
    t.source = engine->source;
    t.location = asked_location;
    t.length = asked_length;
    vx_trim_to_markers(t.source, &t.location, &t.length, &t.lead, &t.trail);
    t.opening_marker = t.opening = opening_marker;
    t.closing_marker = t.closing = closing_marker;
    t.marker = strlen(opening_marker);
    t.strong = strong;
    t.emphasis = emphasis;
    t.caret = asked_length == 0;
    // The widened range holds the whole span: its markers go as nested ones.
    if (removes_markers(t)) t.opening = t.closing = "";

    if (t.caret) {
        caret_edit edit = caret_toggle(t, asked_location);
        if (edit.done) {
            if (!edit.text) return nullptr;
            *location = t.location;
            *length = t.length;
            *out_selection_location = edit.caret;
            *out_selection_length = 0;
            return edit.text;
        }
    }

    // A backslash escapes the marker written after it. One just before the
    // range goes into it, so that the opening marker goes before it; one
    // ending the range stays out of it, after the closing marker.
    if (*t.opening && t.length > 0 && vexlo::escapes_next(t.source->text, t.location)) {
        t.location--;
        t.length++;
    }
    if (*t.closing && t.length > 0 && vexlo::escapes_next(t.source->text, t.location + t.length)) {
        // A range of that backslash alone has nothing left to mark.
        if (--t.length == 0) return nullptr;
    }
    enclosed inner;
    DString *result = insert_markers(engine, t, inner);
    if (!result) return nullptr;
    *location = t.location;
    *length = t.length;
    if (*t.opening && inner.found) {
        // The range need not begin or end with a part that takes markers
        // (code, a table's bars, a list or quote marker): the text between
        // the new markers is what their positions say.
        *out_selection_location = t.location + inner.start;
        *out_selection_length = inner.end - inner.start;
    } else {
        // Removed markers leave the whole new text; a caret's empty pair
        // leaves the caret between its markers.
        uint64_t markers = strlen(t.opening) + strlen(t.closing);
        *out_selection_location = t.location + strlen(t.opening);
        *out_selection_length = result->length >= markers ? result->length - markers : 0;
    }
    return d_string_free(result, false);
}
