// List markers: renumbering, unifying bullets, switching bullets and numbers,
// and the spacing after markers. All edits go into the engine's source (the
// command's private copy); shift keeps the parse positions usable after them.
#include <string>

#include "editing/vx_cleanup.h"
#include "editing/vx_cleanup_support.hpp"
#include "editing/vx_indentation.hpp"
#include "markup/token_types.h"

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
bool in_copy(const DString *copy, const token *t, int64_t shift)
{
    const int64_t at = static_cast<int64_t>(t->start) + shift;
    return at >= 0 && static_cast<uint64_t>(at) <= copy->length &&
           t->len <= copy->length - static_cast<uint64_t>(at);
}

token *skip_indentation(const DString *copy, token *m, int64_t shift)
{
    while (m && in_copy(copy, m, shift) && vx_is_indentation(m, copy->text + vx_shifted(m, shift)))
        m = m->next;
    return m;
}

// The item's marker: its first child, or that child's first child for a list
// line or paragraph; indentation before it is passed over. Marker
// bytes are (start, length) in copy positions; false when there is none.
bool item_marker(const DString *copy, token *item, int64_t shift, uint64_t *start, uint64_t *length)
{
    token *m = item->child;
    if (m && (m->type == TOKEN_LINE_LIST_BULLETED || m->type == TOKEN_LINE_LIST_ENUMERATED ||
              m->type == TOKEN_BLOCK_PARA))
        m = m->child;
    m = skip_indentation(copy, m, shift);
    if (!m) return false;
    // An item whose text starts with a block ("2. 1. b", "2. > a", a fence)
    // holds that block, which holds the item's marker first. An empty item's
    // blank block can start at such an enclosing marker: its own marker is
    // the one to change, never both at once.
    if (!is_marker(m)) {
        token *inner = skip_indentation(copy, m->child, shift);
        if (inner && is_marker(inner)) m = inner;
    }
    if ((!is_marker(m) && m->type != TOKEN_BLOCK_BLANK_LINES) || !in_copy(copy, m, shift))
        return false;
    token marker = *m;
    marker.start = vx_shifted(m, shift);
    if (m->type == TOKEN_BLOCK_BLANK_LINES) token_trim_whitespace(&marker, copy->text);
    *start = marker.start;
    *length = marker.len;
    return true;
}

void replace_marker(DString *copy, uint64_t start, uint64_t length, const std::string &bytes,
                    int64_t *shift, range *selection)
{
    vx_splice_copy(copy, start, length, bytes, selection);
    *shift += static_cast<int64_t>(bytes.size()) - static_cast<int64_t>(length);
}

void renumber_chain(DString *copy, token *chain, int mode, int64_t *shift, range *selection)
{
    uint64_t count = 0;
    char bullet = 0;
    for (token *t = chain; t; t = t->next) {
        if (t->type == TOKEN_BLOCK_LIST_BULLETED || t->type == TOKEN_BLOCK_LIST_BULLETED_LOOSE) {
            renumber_chain(copy, t->child, TOKEN_BLOCK_LIST_BULLETED, shift, selection);
            continue;
        }
        if (t->type == TOKEN_BLOCK_LIST_ENUMERATED ||
            t->type == TOKEN_BLOCK_LIST_ENUMERATED_LOOSE) {
            renumber_chain(copy, t->child, TOKEN_BLOCK_LIST_ENUMERATED, shift, selection);
            continue;
        }
        uint64_t at = 0, length = 0;
        if (mode != 0 && is_item(t) && item_marker(copy, t, *shift, &at, &length)) {
            count++;
            if (mode == TOKEN_BLOCK_LIST_ENUMERATED) {
                replace_marker(copy, at, length, std::to_string(count) + ".", shift, selection);
            } else if (count == 1) {
                if (length > 0) bullet = copy->text[at];
            } else if (bullet != 0) {
                replace_marker(copy, at, length, std::string(1, bullet), shift, selection);
            }
        }
        renumber_chain(copy, t->child, 0, shift, selection);
    }
}

token *innermost_in_chain(token *chain, bool single, uint64_t location, uint64_t length)
{
    for (token *t = chain; t; t = single ? nullptr : t->next) {
        if (is_list(t)) {
            for (token *item = t->child; item; item = item->next) {
                if (!is_item(item) || !overlaps(item, location, length)) continue;
                token *deeper = innermost_in_chain(item->child, false, location, length);
                return deeper ? deeper : t;
            }
        } else if (is_item(t) && overlaps(t, location, length)) {
            if (token *deeper = innermost_in_chain(t->child, false, location, length))
                return deeper;
        } else if (t->child && !is_item(t)) {
            if (token *deeper = innermost_in_chain(t->child, false, location, length))
                return deeper;
        }
    }
    return nullptr;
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
    for (; t; t = t->next) {
        if (is_marker(t)) return t;
        if (token *inner = vx_first_list_marker(t->child)) return inner;
    }
    return nullptr;
}

void vx_renumber_list_markers(cvl_engine *engine, token *chain, int mode, int64_t *shift,
                              range *selection)
{
    if (!engine || !engine->source || !shift) return;
    renumber_chain(engine->source, chain, mode, shift, selection);
}

token *vx_innermost_list(token *block, uint64_t location, uint64_t length)
{
    if (!block) return nullptr;
    return innermost_in_chain(block, true, location, length);
}

void vx_swap_list_markers(token *list, DString *copy, char bullet, int64_t *shift, range *selection)
{
    if (!list || !copy || !shift) return;
    for (token *item = list->child; item; item = item->next) {
        if (!is_item(item)) continue;
        token *m = vx_first_list_marker(item->child);
        if (!m || m->len == 0) continue;
        const uint64_t at = vx_shifted(m, *shift);
        const char first = copy->text[at];
        if (first == '*' || first == '+' || first == '-')
            replace_marker(copy, at, 1, "1.", shift, selection);
        else
            replace_marker(copy, at, m->len, std::string(1, bullet), shift, selection);
    }
}

void vx_set_marker_spacing(token *list, DString *copy, const char *spacing, int64_t *shift,
                           range *selection)
{
    if (!list || !copy || !spacing || !shift) return;
    for (token *item = list->child; item; item = item->next) {
        if (!is_item(item)) continue;
        token *m = vx_first_list_marker(item->child);
        if (!m) continue;
        const uint64_t after = vx_shifted(m, *shift) + m->len;
        uint64_t end = after;
        while (end < copy->length && (copy->text[end] == ' ' || copy->text[end] == '\t'))
            end++;
        replace_marker(copy, after, end - after, spacing, shift, selection);
    }
}
