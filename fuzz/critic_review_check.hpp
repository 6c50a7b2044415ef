// Checks of the editing library's CriticMarkup review against the markup
// engine, shared by the fuzz targets that review changes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "editing/vx_critic.h"
#include "editing/vx_critic_review.h"
#include "editing/vx_history.h"
#include "markup/critic.h"

#include "fuzz/vexlo_support.hpp"

namespace critic_review_check
{

// A change tree reduced to what both trees share: markers and pairs with
// the engine's type numbers; gaps of text and escapes are left out.
struct Node {
    int type;
    uint64_t start, len;
    std::vector<Node> children;

    uint64_t end() const { return start + len; }
    bool operator==(const Node &) const = default;
};

inline int engine_type_of_editor(int type)
{
    switch (type) {
    case VX_CRITIC_ADD_OPEN: return CRITIC_ADD_OPEN;
    case VX_CRITIC_ADD_CLOSE: return CRITIC_ADD_CLOSE;
    case VX_CRITIC_DEL_OPEN: return CRITIC_DEL_OPEN;
    case VX_CRITIC_DEL_CLOSE: return CRITIC_DEL_CLOSE;
    case VX_CRITIC_COMMENT_OPEN: return CRITIC_COMMENT_OPEN;
    case VX_CRITIC_COMMENT_CLOSE: return CRITIC_COMMENT_CLOSE;
    case VX_CRITIC_SUB_OPEN: return CRITIC_SUB_OPEN;
    case VX_CRITIC_SUB_DIVIDER: return CRITIC_SUB_ARROW;
    case VX_CRITIC_SUB_CLOSE: return CRITIC_SUB_CLOSE;
    case VX_CRITIC_HIGHLIGHT_OPEN: return CRITIC_HIGHLIGHT_OPEN;
    case VX_CRITIC_HIGHLIGHT_CLOSE: return CRITIC_HIGHLIGHT_CLOSE;
    case VX_CRITIC_ADDITION: return CRITIC_ADDITION;
    case VX_CRITIC_DELETION: return CRITIC_DELETION;
    case VX_CRITIC_SUBSTITUTION: return CRITIC_SUBSTITUTION;
    case VX_CRITIC_HIGHLIGHT: return CRITIC_HIGHLIGHT;
    case VX_CRITIC_COMMENT: return CRITIC_COMMENT;
    default: return -1;
    }
}

inline std::vector<Node> nodes_of(const token *first, bool editor)
{
    std::vector<Node> out;
    for (const token *t = first; t; t = t->next) {
        if (!editor && t->type == CRITIC_TEXT) continue;
        out.push_back({editor ? engine_type_of_editor(t->type) : t->type, t->start, t->len,
                       nodes_of(t->child, editor)});
    }
    return out;
}

// The engine's paired tree of the whole text.
inline std::vector<Node> engine_tree(const std::string &text)
{
    token *root = cvl_critic_parse(text.c_str(), 0, text.size());
    std::vector<Node> nodes = root ? nodes_of(root->child, false) : std::vector<Node>{};
    token_destroy(root);
    return nodes;
}

inline std::vector<Node> editor_tree(const std::string &text)
{
    Vexlo *ctx = vx_new(text.data(), text.size(), 0);
    vx_critic_rebuild_tree(ctx);
    std::vector<Node> nodes = ctx->critic_tree ? nodes_of(ctx->critic_tree->child, true)
                                               : std::vector<Node>{};
    vx_free(ctx, 1);
    return nodes;
}

inline bool overlaps(const Node &n, uint64_t location, uint64_t length)
{
    return n.start < location + length && location < n.end();
}

// The change under a range, straight from the rule: the innermost change
// holding the whole range, or the run of changes from the first to the last
// one the range overlaps.
inline std::optional<range> change_under(const std::vector<Node> &level, uint64_t location,
                                         uint64_t length)
{
    const Node *p = nullptr, *q = nullptr;
    size_t first = 0, last = 0;
    for (size_t i = 0; i < level.size(); i++) {
        if (!overlaps(level[i], location, length)) continue;
        if (!p) p = &level[i], first = i;
        q = &level[i], last = i;
    }
    if (!p) return std::nullopt;
    if (p == q) {
        if (p->children.empty()) return std::nullopt;
        if (p->start <= location && location + length <= p->end()) {
            std::optional<range> inner = change_under(p->children, location, length);
            if (inner && inner->location <= location && location + length <= vx_range_end(*inner))
                return inner;
        }
        return range{p->start, p->len};
    }
    for (size_t i = first; i <= last; i++)
        if (level[i].children.empty()) return std::nullopt;
    return range{p->start, q->end() - p->start};
}

inline std::string resolved(const std::string &text, bool accept)
{
    DString *s = d_string_new(nullptr);
    d_string_append_bytes(s, text.data(), text.size());
    (accept ? cvl_critic_accept_all : cvl_critic_reject_all)(s);
    std::string out(s->text, s->length);
    d_string_free(s, true);
    return out;
}

inline std::string resolved_range(const std::string &text, range r, bool accept)
{
    DString *s = d_string_new(nullptr);
    d_string_append_bytes(s, text.data(), text.size());
    (accept ? cvl_critic_accept_range : cvl_critic_reject_range)(s, r.location, r.length);
    std::string out(s->text, s->length);
    d_string_free(s, true);
    return out;
}

inline void check(bool ok)
{
    if (!ok) __builtin_trap();
}

inline const range no_range = {VX_NONE, VX_NONE};

// Accepts or rejects under (location, length) and checks the outcome: the
// change range is replaced by the engine's resolution of a copy of it, in
// one undoable step, and everything outside it stays. Returns whether the
// text changed.
inline bool review(Vexlo *ctx, uint64_t location, uint64_t length, bool accept)
{
    using fuzz_support::text_of;
    const std::string before = text_of(ctx);
    range clamped = {location, length};
    const bool usable =
        (ctx->options & SMART_MULTI_SELECTION) && vx_clamp_range(ctx, &clamped);
    std::optional<range> change;
    if (usable) {
        change = change_under(engine_tree(before), clamped.location, clamped.length);
        const range found = vx_critic_change_range(ctx, clamped.location, clamped.length);
        check(change ? vx_range_equal(found, *change) : vx_range_equal(found, no_range));
    }

    (accept ? vx_critic_accept : vx_critic_reject)(ctx, location, length);
    const std::string after = text_of(ctx);
    if (!change) {
        check(after == before);
        check(vx_range_equal(vx_last_selected_range(ctx), no_range));
        check(vx_range_equal(vx_last_edit_range_before(ctx), no_range));
        check(vx_range_equal(vx_last_edit_range_after(ctx), no_range));
        return false;
    }
    const std::string inside = resolved(before.substr(change->location, change->length), accept);
    const std::string expected = before.substr(0, change->location) + inside +
                                 before.substr(vx_range_end(*change));
    check(after == expected);
    check(resolved_range(before, *change, accept) == expected);
    check(vx_range_equal(vx_last_edit_range_before(ctx), *change));
    check(vx_range_equal(vx_last_edit_range_after(ctx), range{change->location, inside.size()}));
    if ((ctx->options & SMART_RECORD_HISTORY) && after != before) {
        check(vx_undo(ctx) && text_of(ctx) == before);
        check(vx_redo(ctx) && text_of(ctx) == after);
    }
    return after != before;
}

} // namespace critic_review_check
