// Tracked changes: plain typing, deleting and replacing outside every
// change are rewritten as an addition, a deletion or a substitution.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "editing/vx_char_bounds.hpp"
#include "editing/vx_critic.hpp"
#include "editing/vx_escape.hpp"
#include "editing/vx_no_range.hpp"
#include "editing/vx_text.h"
#include "editing/vx_typing.hpp"

using vexlo_critic::closer_of;
using vexlo_critic::end_of;
using vexlo_critic::kind_bit;
using vexlo_critic::overlaps;
using vexlo_critic::pairs_outside;

namespace
{
using vexlo::acted;
using vexlo::no_range;

bool any_child_overlaps(const token *root, uint64_t location, uint64_t length)
{
    if (!root) return false;
    for (const token *c = root->child; c; c = c->next)
        if (overlaps(c, location, length)) return true;
    return false;
}

// The root child that holds the byte at offset, or none.
const token *child_at(const token *root, uint64_t offset)
{
    if (!root) return nullptr;
    for (const token *c = root->child; c && c->start <= offset; c = c->next)
        if (offset < end_of(c)) return c;
    return nullptr;
}

// Type of the change that holds the byte at offset, or 0.
int span_type_at(const token *root, uint64_t offset)
{
    const token *c = child_at(root, offset);
    return c && c->child ? c->type : 0;
}

// The tree says where changes were at the last rebuild; edits made while
// tracking was off may have moved them. A deletion joins a change only where
// its delimiter really stands, so no other bytes are taken for it.
bool delimiter_at(const DString *text, uint64_t offset, const char *delimiter)
{
    return offset + 3 <= text->length && memcmp(text->text + offset, delimiter, 3) == 0;
}
} // namespace

namespace vexlo_critic
{
// Whether what follows left would be read together with left's end: left
// ends in an odd run of backslashes, whose last escapes the next byte, or
// the scanner, started at either of left's last two bytes, finds a delimiter
// running on into right. Markup written at such a join would not read back.
bool reads_across(const char *left, uint64_t left_length, const char *right, uint64_t right_length)
{
    if (left_length == 0 || right_length == 0) return false;
    if (vexlo::escapes_next(left, left_length)) return true;
    const uint64_t tail = std::min<uint64_t>(left_length, 2);
    const uint64_t head = std::min<uint64_t>(right_length, 2);
    char window[4];
    memcpy(window, left + left_length - tail, tail);
    memcpy(window + tail, right, head);
    const char *join = window + tail;
    for (const char *from = window; from < join; from++) {
        vx_critic_scanner state = {from, from};
        if (vx_critic_next_token(&state, join + head) != 0 && state.token_start < join &&
            state.position > join)
            return true;
    }
    return false;
}
} // namespace vexlo_critic

namespace
{
using vexlo_critic::reads_across;

bool reads_across(const char *left, uint64_t left_length, const char *delimiter)
{
    return reads_across(left, left_length, delimiter, strlen(delimiter));
}

// The delimiters written in front of a change, after its old text and after
// its new text.
struct markup {
    const char *opener, *after_old, *after_new;
};

// The kind of change a delimiter code belongs to; a substitution's arrow is
// one of its delimiters, which would split it at the wrong place.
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

bool opens(int code)
{
    return code == VX_CRITIC_ADD_OPEN || code == VX_CRITIC_DEL_OPEN ||
           code == VX_CRITIC_COMMENT_OPEN || code == VX_CRITIC_SUB_OPEN ||
           code == VX_CRITIC_HIGHLIGHT_OPEN;
}

// Whether text can stand as the text of an addition or a substitution's new
// text written around it: a delimiter of that kind in it would pair with the
// change's own.
bool fits_in(const char *text, uint64_t length, int kind)
{
    vx_critic_scanner state = {text, text};
    for (int code; (code = vx_critic_next_token(&state, text + length)) != 0;)
        if (kind_of(code) == kind) return false;
    return true;
}

// The markup of an edit, the usual one where the new text fits it. New
// text that would close or reopen that change (pasted text holding "++}")
// makes an insertion a substitution with no old text and a replacement a
// deletion followed by an addition. None when it fits neither: the edit goes
// in untracked.
std::optional<markup> markup_of(uint64_t old_length, const char *new_text, uint64_t new_length)
{
    if (new_length == 0) return markup{"{--", "--}", ""};
    const bool addition = fits_in(new_text, new_length, VX_CRITIC_ADDITION);
    if (old_length == 0 && addition) return markup{"{++", "", "++}"};
    if (fits_in(new_text, new_length, VX_CRITIC_SUBSTITUTION)) return markup{"{~~", "~>", "~~}"};
    if (addition) return markup{"{--", "--}{++", "++}"};
    return std::nullopt;
}

// The new text of the edit widened to widened: the text's own bytes that
// the widening took in, around the edit's new text.
std::string widened_text(const DString *text, range edit, range widened, const char *new_text,
                         uint64_t new_length)
{
    std::string s(text->text + widened.location, edit.location - widened.location);
    s.append(new_text, new_length);
    s.append(text->text + vx_range_end(edit), vx_range_end(widened) - vx_range_end(edit));
    return s;
}

bool holds_delimiter(const std::string &s)
{
    vx_critic_scanner state = {s.data(), s.data()};
    return vx_critic_next_token(&state, s.data() + s.size()) != 0;
}

// The edit, widened a character at a time over the text beside each join of
// its markup that would not read back (a backslash escaping the opener, an
// old or new text ending in a backslash or in the start of an opener), the
// character going into both the old and the new text. None when that runs
// into the text's edge, a change, a NUL or the selection before: the edit
// then goes in untracked.
std::optional<range> readable_edit(const Vexlo *ctx, range edit, const char *new_text,
                                   uint64_t new_length)
{
    const DString *text = vx_text(ctx);
    uint64_t start = edit.location, end = vx_range_end(edit);
    for (;;) {
        const range widened = {start, end - start};
        const std::string added = widened_text(text, edit, widened, new_text, new_length);
        const std::optional<markup> form = markup_of(widened.length, added.data(), added.size());
        if (!form) return std::nullopt;
        const markup &m = *form;
        if (reads_across(text->text, start, m.opener)) {
            start = vx_character_start(text, start - 1);
        } else if (reads_across(text->text + start, widened.length, m.after_old) ||
                   reads_across(added.data(), added.size(), m.after_new)) {
            if (end == text->length) return std::nullopt;
            end = vx_character_end(text, end + 1);
        } else if (!vx_range_equal(widened, edit) && holds_delimiter(added)) {
            // The edit made a delimiter of the bytes it was widened over (a
            // "{" typed before "~~"), which no change can hold as text.
            return std::nullopt;
        } else {
            return widened;
        }
        if (any_child_overlaps(ctx->critic_tree, start, end - start)) return std::nullopt;
        // Nor the selection before's: its own edit comes next, cut to end here.
        if (start < std::min(edit.location, ctx->track_floor)) return std::nullopt;
        // A NUL taken in could not be recorded for undo, which would start
        // afresh for a keystroke beside it.
        if (memchr(text->text + start, '\0', edit.location - start) ||
            memchr(text->text + vx_range_end(edit), '\0', end - vx_range_end(edit)))
            return std::nullopt;
    }
}

// The caret goes after the first typed bytes of the new text: for an edit
// as typed, all of them, just before its closer, where further typing
// extends the new text.
range track_replacement(Vexlo *ctx, range edit, DString *new_text, uint64_t typed)
{
    const DString *text = vx_text(ctx);
    // The edit was found to read back in some form.
    const markup m = *markup_of(edit.length, new_text->text, new_text->length);
    d_string_prepend(new_text, m.after_old);
    d_string_insert_bytes(new_text, 0, text->text + edit.location, edit.length);
    d_string_prepend(new_text, m.opener);
    d_string_append(new_text, m.after_new);
    // The stamp comment of an empty text: "{>>" stamp "<<}", or "{>><<}".
    DString *stamp = d_string_new(nullptr);
    if (stamp) {
        vx_critic_wrap(ctx, stamp, VX_CRITIC_COMMENT);
        d_string_append_bytes(new_text, stamp->text, stamp->length);
        d_string_free(stamp, true);
    }
    return range{edit.location + strlen(m.opener) + edit.length + strlen(m.after_old) + typed, 0};
}

// A widened edit is a substitution of the widened bytes. The caret goes
// after the typed bytes in its new text, or, for a deletion, in front of it,
// where the next Backspace joins it.
range track_widened(Vexlo *ctx, range *edit, DString *new_text, range widened)
{
    const bool deletion = new_text->length == 0;
    const uint64_t typed = edit->location - widened.location + new_text->length;
    const std::string added =
        widened_text(vx_text(ctx), *edit, widened, new_text->text, new_text->length);
    vexlo::empty_text(new_text);
    d_string_append_bytes(new_text, added.data(), added.size());
    *edit = widened;
    const range caret = track_replacement(ctx, widened, new_text, typed);
    return deletion ? range{widened.location, 0} : caret;
}

range track_insertion(Vexlo *ctx, range edit, DString *new_text)
{
    // Text holding an addition's delimiters goes in as a substitution.
    if (!fits_in(new_text->text, new_text->length, VX_CRITIC_ADDITION))
        return track_replacement(ctx, edit, new_text, new_text->length);
    uint64_t inserted = new_text->length;
    vx_critic_wrap(ctx, new_text, VX_CRITIC_ADDITION);
    // Just before "++}": the rest of a run of typing lands inside the
    // addition and goes in untracked.
    return range{edit.location + inserted + 3, 0};
}

// Where a change's text after the last delimiter inside it (its opener,
// when there is none) begins.
uint64_t plain_tail_start(const token *span)
{
    uint64_t start = 0;
    for (const token *c = span->child; c && c->next; c = c->next)
        start = end_of(c);
    return start;
}

// Deleted bytes join a substitution or deletion that starts just after them,
// or a deletion that ends just before them, where the joined text reads back.
// No range when they join neither.
range join_deletion(Vexlo *ctx, range *edit, DString *new_text)
{
    const DString *text = vx_text(ctx);
    const token *root = ctx->critic_tree;
    const char *deleted = text->text + edit->location;
    const uint64_t end = vx_range_end(*edit);

    int after = end < text->length ? span_type_at(root, end) : 0;
    const char *opener = after == VX_CRITIC_SUBSTITUTION ? "{~~" : "{--";
    if ((after == VX_CRITIC_SUBSTITUTION || after == VX_CRITIC_DELETION) &&
        delimiter_at(text, end, opener) && !reads_across(text->text, edit->location, opener) &&
        !reads_across(deleted, edit->length, text->text + end + 3, text->length - end - 3)) {
        d_string_append(new_text, opener);
        d_string_append_bytes(new_text, deleted, edit->length);
        edit->length += 3;
        return range{edit->location, 0};
    }
    const token *before = edit->location >= 3 ? child_at(root, edit->location - 1) : nullptr;
    if (!before || !before->child || before->type != VX_CRITIC_DELETION ||
        !delimiter_at(text, edit->location - 3, "--}"))
        return no_range;
    // The deletion's text after the last delimiter in it, which the deleted
    // bytes follow: the scanner has read that delimiter whole.
    const uint64_t struck = std::min(plain_tail_start(before), edit->location - 3);
    if (reads_across(text->text + struck, edit->location - 3 - struck, deleted, edit->length) ||
        reads_across(deleted, edit->length, "--}"))
        return no_range;
    d_string_append_bytes(new_text, deleted, edit->length);
    d_string_append(new_text, "--}");
    edit->location -= 3;
    edit->length += 3;
    return range{end, 0};
}

range track_deletion(Vexlo *ctx, range edit, DString *new_text)
{
    d_string_append_bytes(new_text, vx_text(ctx)->text + edit.location, edit.length);
    vx_critic_wrap(ctx, new_text, VX_CRITIC_DELETION);
    return range{edit.location, 0};
}

// The change among span's children whose text holds the edit, or none.
const token *child_holding(const token *span, range edit)
{
    for (const token *c = span->child; c; c = c->next)
        if (c->child && c->start < edit.location && vx_range_end(edit) < end_of(c)) return c;
    return nullptr;
}

// Where a change ends, with the stamp comment that directly follows it.
uint64_t end_with_stamp(const token *span)
{
    const token *next = span->next;
    if (next && next->child && next->type == VX_CRITIC_COMMENT && next->start == end_of(span))
        return end_of(next);
    return end_of(span);
}

const char *closer_text(int kind)
{
    return kind == VX_CRITIC_ADDITION ? "++}" : kind == VX_CRITIC_COMMENT ? "<<}" : "~~}";
}

} // namespace

bool vexlo_critic::pairs_outside(const char *text, uint64_t length, unsigned kinds, int own)
{
    std::vector<int> open; // the kinds of the text's openers still open
    vx_critic_scanner state = {text, text};
    for (int code; (code = vx_critic_next_token(&state, text + length)) != 0;) {
        const int kind = kind_of(code);
        if (opens(code)) {
            open.push_back(kind);
            continue;
        }
        const auto opener = std::find(open.rbegin(), open.rend(), kind);
        if (opener == open.rend()) {
            if (code == VX_CRITIC_SUB_DIVIDER ? kind == own : (kinds & kind_bit(kind)) != 0)
                return true;
        } else if (code != VX_CRITIC_SUB_DIVIDER) {
            open.erase(std::prev(opener.base()), open.end());
        }
    }
    return std::find(open.begin(), open.end(), own) != open.end();
}

namespace
{

// The text of the innermost change that holds an edit, around the edit: from
// the last delimiter or nested change before the edit (start) to the first
// one after it (next), with the kinds of that change and of those around it.
struct stretch {
    const token *holder;
    uint64_t start;
    const token *next;
    unsigned kinds;
};

std::optional<stretch> stretch_of(const Vexlo *ctx, range edit)
{
    const DString *text = vx_text(ctx);
    const token *holder = nullptr;
    unsigned kinds = 0;
    const token *root = ctx->critic_tree;
    for (const token *c = root ? child_holding(root, edit) : nullptr; c;
         c = child_holding(c, edit)) {
        holder = c;
        kinds |= kind_bit(c->type);
    }
    if (!holder) return std::nullopt;
    // A tree left from edits made untracked may no longer fit the text.
    const token *closer = closer_of(holder);
    if (end_with_stamp(holder) > text->length ||
        !delimiter_at(text, closer->start, closer_text(holder->type)))
        return std::nullopt;
    // Bytes the edit takes, a nested change or a stray delimiter whole, are
    // in neither.
    uint64_t start = holder->start;
    const token *c = holder->child;
    for (; c != closer && c->start < vx_range_end(edit); c = c->next)
        if (end_of(c) <= edit.location) start = end_of(c);
    return stretch{holder, start, c, kinds};
}

// The bytes of the stretch whose reading the edit can change: the two before
// it with any backslashes before them and, after it, the bytes up to where
// the scanner reads the text as before (past two bytes and the backslashes
// after them), with two more that a delimiter starting there could take.
range window_of(const DString *text, range edit, const stretch &s)
{
    uint64_t start = edit.location - std::min<uint64_t>(edit.location - s.start, 2);
    while (start > s.start && text->text[start - 1] == '\\')
        start--;
    const uint64_t next = s.next->start;
    uint64_t end = std::min(vx_range_end(edit) + 2, next);
    while (end < next && text->text[end - 1] == '\\')
        end++;
    return range{start, std::min(end + 2, next) - start};
}

// How the window's text, standing in the stretch, would break its change or
// one around it: it pairs with their delimiters, or, ending the stretch, runs
// on into the delimiter after it.
constexpr unsigned pairs_with_them = 1, runs_on = 2;

unsigned breaks(const DString *text, const stretch &s, range window, const char *bytes,
                uint64_t length)
{
    const uint64_t next = s.next->start;
    const bool at_next = vx_range_end(window) == next;
    return (pairs_outside(bytes, length, s.kinds, s.holder->type) ? pairs_with_them : 0) |
           (at_next && reads_across(bytes, length, text->text + next,
                                    std::min<uint64_t>(text->length - next, 3))
                ? runs_on
                : 0);
}

// Where the text moved past the change begins: at the edit, or before bytes
// that would still read across the closer. None where the edit cannot move
// out whole: a comment's text would be kept on accepting, text before a
// nested change or a stray delimiter would leave it behind, and a NUL taken
// in could not be recorded for undo.
std::optional<uint64_t> move_start(const DString *text, range edit, const stretch &s)
{
    const int kind = s.holder->type;
    if ((kind != VX_CRITIC_ADDITION && kind != VX_CRITIC_SUBSTITUTION) ||
        s.next != closer_of(s.holder))
        return std::nullopt;
    const char *before = text->text + s.start;
    uint64_t kept = edit.location - s.start;
    while (kept > 0 && reads_across(before, kept, closer_text(kind))) {
        kept--;
        while (kept > 0 && vx_is_continuation_byte(before[kept]))
            kept--;
    }
    const uint64_t from = s.start + kept;
    if (memchr(text->text + from, '\0', end_with_stamp(s.holder) - from)) return std::nullopt;
    return from;
}

// An edit that breaks the change it lies in in a way the change's text did
// not before: from where its text would move past the change, none where it
// cannot move (a deletion joining bytes into a delimiter leaves no text to
// move).
struct breakage {
    stretch s;
    std::optional<uint64_t> from;
};

std::optional<breakage> breakage_of(const Vexlo *ctx, range edit, const char *new_text,
                                    uint64_t new_length)
{
    const std::optional<stretch> s = stretch_of(ctx, edit);
    if (!s) return std::nullopt;
    const DString *text = vx_text(ctx);
    const range window = window_of(text, edit, *s);
    const std::string edited = widened_text(text, edit, window, new_text, new_length);
    const unsigned harm = breaks(text, *s, window, edited.data(), edited.size()) &
                          ~breaks(text, *s, window, text->text + window.location, window.length);
    if (harm == 0) return std::nullopt;
    if (new_length == 0 && (harm & pairs_with_them)) return breakage{*s, std::nullopt};
    return breakage{*s, move_start(text, edit, *s)};
}

// The change's text from where it moves to its closer, as the edit leaves it.
std::string moved_text(const DString *text, range edit, const breakage &b, const char *new_text,
                       uint64_t new_length)
{
    const range moved = {*b.from, b.s.next->start - *b.from};
    return widened_text(text, edit, moved, new_text, new_length);
}

// Whether text moved to at, just after a change, is tracked there: in a
// change around, which it leaves readable or moves on past, or as a change
// of its own that reads back.
bool lands(Vexlo *ctx, uint64_t at, const std::string &moved)
{
    const int state = vx_critic_edit_state(ctx, at, 0, moved.data(), moved.size());
    if (state == 1)
        return !vexlo_critic::breaks_its_change(ctx, range{at, 0}, moved.data(), moved.size());
    return state == -1 && readable_edit(ctx, range{at, 0}, moved.data(), moved.size());
}

// An edit inside an addition or a substitution's new text that would break
// the change or one around it (a backslash or the start of a delimiter left
// against its closer, "++}" pasted into an addition, a "+" typed before "+}")
// is made just after the change and its stamp instead, tracked as typing
// there is: the change's last text from the edit on, and any bytes before it
// that would still read across, move out with the new text. The caret goes
// after the typed bytes. No range when the change stays readable.
range move_past_change(Vexlo *ctx, range *edit, DString *new_text)
{
    const DString *text = vx_text(ctx);
    const std::optional<breakage> b = breakage_of(ctx, *edit, new_text->text, new_text->length);
    if (!b || !b->from) return no_range;
    const uint64_t closer = b->s.next->start;
    const uint64_t from = *b->from;
    const uint64_t typed = edit->location - from + new_text->length;
    const std::string moved_bytes = moved_text(text, *edit, *b, new_text->text, new_text->length);
    vexlo::empty_text(new_text);
    d_string_append_bytes(new_text, moved_bytes.data(), moved_bytes.size());
    const uint64_t after = end_with_stamp(b->s.holder);
    range moved = {after, 0};
    range caret = vx_critic_track_edit(ctx, &moved, new_text);
    // Plain text of the change around, which the gate found it leaves readable.
    if (!acted(caret)) caret = range{after + moved_bytes.size(), 0};
    // The closer and the stamp stay in front of the moved edit.
    d_string_insert_bytes(new_text, 0, text->text + closer, moved.location - closer);
    *edit = range{from, vx_range_end(moved) - from};
    return range{caret.location - (closer - from) - (moved_bytes.size() - typed), 0};
}
} // namespace

// An edit inside a change that would break it and cannot be made after it
// instead: a deletion joining bytes into a delimiter (no text is left to
// move), an edit in a comment or before a nested change, or one whose text
// would not be tracked after the change.
bool vexlo_critic::breaks_its_change(Vexlo *ctx, range edit, const char *new_text,
                                     uint64_t new_length)
{
    const std::optional<breakage> b = breakage_of(ctx, edit, new_text, new_length);
    if (!b) return false;
    return !b->from || !lands(ctx, end_with_stamp(b->s.holder),
                              moved_text(vx_text(ctx), edit, *b, new_text, new_length));
}

range vx_critic_track_edit(Vexlo *ctx, range *edit, DString *new_text)
{
    if (!ctx || !edit || !new_text || !ctx->text_holder) return no_range;
    if (edit->location > vx_byte_length(ctx) || edit->length > vx_byte_length(ctx) - edit->location)
        return no_range;
    const int state =
        vx_critic_edit_state(ctx, edit->location, edit->length, new_text->text, new_text->length);
    if (state == 1) return move_past_change(ctx, edit, new_text);
    if (state != -1) return no_range;
    // A stray delimiter under the edit: it goes in untracked.
    if (any_child_overlaps(ctx->critic_tree, edit->location, edit->length)) return no_range;
    // The same bytes again (a command that found nothing to do) are no
    // change, and a substitution of them would break the line's markup.
    const DString *text = vx_text(ctx);
    if (edit->length > 0 && edit->length == new_text->length &&
        memcmp(text->text + edit->location, new_text->text, new_text->length) == 0)
        return no_range;

    if (new_text->length == 0) {
        const range joined = join_deletion(ctx, edit, new_text);
        if (acted(joined)) return joined;
    }
    const std::optional<range> readable =
        readable_edit(ctx, *edit, new_text->text, new_text->length);
    if (!readable) return no_range;
    if (!vx_range_equal(*readable, *edit)) return track_widened(ctx, edit, new_text, *readable);
    if (edit->length == 0) return track_insertion(ctx, *edit, new_text);
    if (new_text->length == 0) return track_deletion(ctx, *edit, new_text);
    return track_replacement(ctx, *edit, new_text, new_text->length);
}
