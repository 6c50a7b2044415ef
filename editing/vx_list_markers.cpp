// List markers: renumbering, unifying bullets, switching bullets and numbers,
// and the spacing after markers. All edits go into the engine's source (the
// command's private copy) front to back; shift keeps the parse positions
// usable after them.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "editing/vx_cleanup.h"
#include "editing/vx_cleanup_support.hpp"
#include "editing/vx_copy_edits.hpp"
#include "editing/vx_indentation.hpp"
#include "markup/token_types.h"
#include "markup/token_walk.hpp"

namespace
{
bool is_list(const token *t)
{
    return t->type >= TOKEN_BLOCK_LIST_BULLETED && t->type <= TOKEN_BLOCK_LIST_ENUMERATED_LOOSE;
}

bool is_item(const token *t)
{
    return t->type == TOKEN_BLOCK_LIST_ITEM || t->type == TOKEN_BLOCK_LIST_ITEM_TIGHT;
}

bool is_marker(const token *t)
{
    return t->type == TOKEN_MARK_LIST_BULLET || t->type == TOKEN_MARK_LIST_ENUMERATOR;
}

bool overlaps(const token *t, uint64_t location, uint64_t length)
{
    if (length == 0) return t->start <= location && location < t->start + t->len;
    return t->start < location + length && location < t->start + t->len;
}

// Whether t's bytes, moved by shift, lie in the copy. A block that starts
// at its line can start before a marker already changed on that line, so
// its moved start can even fall before the copy.
bool in_copy(const vexlo::copy_edits &edits, const token *t, int64_t shift)
{
    const int64_t at = static_cast<int64_t>(t->start) + shift;
    return at >= 0 && static_cast<uint64_t>(at) <= edits.length() &&
           t->len <= edits.length() - static_cast<uint64_t>(at);
}

token *skip_indentation(vexlo::copy_edits &edits, token *m, int64_t shift)
{
    while (m && in_copy(edits, m, shift) &&
           vx_is_indentation(m, edits.text_at(vx_shifted(m, shift))))
        m = m->next;
    return m;
}

// The item's marker: its first child, or that child's first child for a list
// line or paragraph; indentation before it is passed over. Marker
// bytes are (start, length) in copy positions; false when there is none.
bool item_marker(vexlo::copy_edits &edits, token *item, int64_t shift, uint64_t *start,
                 uint64_t *length)
{
    token *m = item->child;
    if (m && (m->type == TOKEN_LINE_LIST_BULLETED || m->type == TOKEN_LINE_LIST_ENUMERATED ||
              m->type == TOKEN_BLOCK_PARA))
        m = m->child;
    m = skip_indentation(edits, m, shift);
    if (!m) return false;
    // An item whose text starts with a block ("2. 1. b", "2. > a", a fence)
    // holds that block, which holds the item's marker first. An empty item's
    // blank block can start at such an enclosing marker: its own marker is
    // the one to change, never both at once.
    if (!is_marker(m)) {
        token *inner = skip_indentation(edits, m->child, shift);
        if (inner && is_marker(inner)) m = inner;
    }
    if ((!is_marker(m) && m->type != TOKEN_BLOCK_BLANK_LINES) || !in_copy(edits, m, shift))
        return false;
    const uint64_t at = vx_shifted(m, shift);
    token marker = *m;
    marker.start = 0;
    if (m->type == TOKEN_BLOCK_BLANK_LINES) token_trim_whitespace(&marker, edits.text_at(at));
    *start = at + marker.start;
    *length = marker.len;
    return true;
}

// The copy's text after the bytes [at, at + length), to its end.
std::string_view text_after(vexlo::copy_edits &edits, uint64_t at, uint64_t length)
{
    const uint64_t from = std::min(at + length, edits.length());
    return {edits.text_at(from), edits.length() - from};
}

void replace_marker(vexlo::copy_edits &edits, uint64_t start, uint64_t length,
                    const std::string &bytes, int64_t *shift, range *selection)
{
    edits.replace(start, length, bytes, false);
    vx_move_selection(selection, start, length, bytes.size());
    *shift += static_cast<int64_t>(bytes.size()) - static_cast<int64_t>(length);
}

// Numbers count per list; a list's own lists and the blocks of its items
// start counts of their own.
void renumber_chain(vexlo::copy_edits &edits, token *chain, int mode, int64_t *shift,
                    range *selection)
{
    struct level {
        int mode;
        uint64_t count;
        char bullet;
    };
    std::vector<level> levels{{mode, 0, 0}};
    corvelle::walk_tokens(
        chain,
        [&](token *t) {
            if (t->type == TOKEN_BLOCK_LIST_BULLETED ||
                t->type == TOKEN_BLOCK_LIST_BULLETED_LOOSE) {
                levels.push_back({TOKEN_BLOCK_LIST_BULLETED, 0, 0});
                return true;
            }
            if (t->type == TOKEN_BLOCK_LIST_ENUMERATED ||
                t->type == TOKEN_BLOCK_LIST_ENUMERATED_LOOSE) {
                levels.push_back({TOKEN_BLOCK_LIST_ENUMERATED, 0, 0});
                return true;
            }
            level &list = levels.back();
            uint64_t at = 0, length = 0;
            if (list.mode != 0 && is_item(t) && item_marker(edits, t, *shift, &at, &length)) {
                list.count++;
                if (list.mode == TOKEN_BLOCK_LIST_ENUMERATED) {
                    replace_marker(edits, at, length, std::to_string(list.count) + ".", shift,
                                   selection);
                } else if (list.count == 1) {
                    if (length > 0) list.bullet = *edits.text_at(at);
                } else if (list.bullet != 0) {
                    // An item that the list's bullet would make a rule keeps its own.
                    const char own = length > 0 ? *edits.text_at(at) : '+';
                    const char bullet =
                        vx_bullet_before(list.bullet, text_after(edits, at, length), own);
                    replace_marker(edits, at, length, std::string(1, bullet), shift, selection);
                }
            }
            levels.push_back({0, 0, 0});
            return true;
        },
        [&](token *) { levels.pop_back(); });
}

// The deepest list that holds an item overlapping the range. A list with
// such an item is the answer unless that item holds a deeper one, so the
// search commits to that item and drops the rest of the tree.
token *innermost_in_chain(token *first, uint64_t location, uint64_t length)
{
    token *found = nullptr;
    std::vector<token *> resume;
    token *t = first;
    auto next_of = [&](token *u) { return u == first ? nullptr : u->next; };
    for (;;) {
        while (t) {
            if (is_list(t)) {
                token *item = t->child;
                while (item && (!is_item(item) || !overlaps(item, location, length)))
                    item = item->next;
                if (item) {
                    found = t;
                    resume.clear();
                    t = item->child;
                    continue;
                }
            } else if ((is_item(t) && overlaps(t, location, length)) || (t->child && !is_item(t))) {
                resume.push_back(next_of(t));
                t = t->child;
                continue;
            }
            t = next_of(t);
        }
        if (resume.empty()) return found;
        t = resume.back();
        resume.pop_back();
    }
}
} // namespace

char vx_list_bullet_char(uint64_t options)
{
    if (options & SMART_CVL_MINUS_BULLET) return '-';
    if (options & SMART_CVL_PLUS_BULLET) return '+';
    return '*';
}

token *vx_first_list_marker(token *t)
{
    return corvelle::find_token(t, is_marker);
}

void vx_renumber_list_markers(cvl_engine *engine, token *chain, int mode, int64_t *shift,
                              range *selection)
{
    if (!engine || !engine->source || !shift) return;
    vexlo::copy_edits edits(engine->source);
    renumber_chain(edits, chain, mode, shift, selection);
}

token *vx_innermost_list(token *block, uint64_t location, uint64_t length)
{
    if (!block) return nullptr;
    return innermost_in_chain(block, location, length);
}

void vx_swap_list_markers(token *list, DString *copy, char bullet, int64_t *shift, range *selection)
{
    if (!list || !copy || !shift) return;
    vexlo::copy_edits edits(copy);
    for (token *item = list->child; item; item = item->next) {
        if (!is_item(item)) continue;
        token *m = vx_first_list_marker(item->child);
        if (!m || m->len == 0) continue;
        const uint64_t at = vx_shifted(m, *shift);
        const char first = *edits.text_at(at);
        if (first == '*' || first == '+' || first == '-')
            replace_marker(edits, at, 1, "1.", shift, selection);
        else
            replace_marker(edits, at, m->len,
                           std::string(1, vx_bullet_before(bullet, text_after(edits, at, m->len))),
                           shift, selection);
    }
}

void vx_set_marker_spacing(token *list, DString *copy, const char *spacing, int64_t *shift,
                           range *selection)
{
    if (!list || !copy || !spacing || !shift) return;
    vexlo::copy_edits edits(copy);
    for (token *item = list->child; item; item = item->next) {
        if (!is_item(item)) continue;
        token *m = vx_first_list_marker(item->child);
        if (!m) continue;
        const uint64_t after = vx_shifted(m, *shift) + m->len;
        uint64_t end = after;
        for (; end < edits.length(); end++) {
            const char c = *edits.text_at(end);
            if (c != ' ' && c != '\t') break;
        }
        replace_marker(edits, after, end - after, spacing, shift, selection);
    }
}
