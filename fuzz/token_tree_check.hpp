// Structural soundness of a token tree, shared by the fuzz targets and the
// markup tests: sibling links, chain tails, partners, types and child ranges.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "markup/token.h"
#include "markup/token_types.h"

namespace token_tree_check
{

// The types that only wrapping a found pair gives a token: such a parent
// starts with the opener and ends with the closer, which are partners.
inline bool wrapped_pair(token_type type)
{
    return (type >= TOKEN_SPAN_CRITIC_ADD && type <= TOKEN_SPAN_CRITIC_HIGHLIGHT) ||
           (type >= TOKEN_SPAN_ANGLE && type <= TOKEN_SPAN_SUPERSCRIPT &&
            type != TOKEN_PAIR_QUOTE_BACKTICK) ||
           type == TOKEN_SPAN_STRONG || type == TOKEN_SPAN_TRANSCLUDE ||
           type == TOKEN_SPAN_HTML_COMMENT;
}

inline std::string describe(const char *what, const token *t)
{
    return std::string(what) + " at type " + std::to_string(t->type) + " " +
           std::to_string(t->start) + "+" + std::to_string(t->len);
}

// The first breach below and beside root, or an empty string when the tree
// is sound. Every token must be reached once; each chain is doubly linked
// from a head without a previous sibling; a chain head's tail is the
// chain's last token; types are below the limit; children lie inside their
// parent and start in source order; partners point back at each
// other, lie in the same chain and nest (no two pairs cross); a pair's
// parent runs from its opener to its closer.
inline std::string first_breach(const token *root)
{
    if (root == nullptr) return {};
    std::unordered_map<const token *, size_t> seen; // token to its chain
    std::vector<std::pair<const token *, const token *>> heads{{root, nullptr}};
    size_t chains = 0;
    while (!heads.empty()) {
        const auto [head, parent] = heads.back();
        heads.pop_back();
        const size_t chain = chains++;
        if (head->prev != nullptr) return describe("chain head with a previous sibling", head);
        std::vector<const token *> open; // pair members whose partner comes later
        const token *last = head;
        for (const token *t = head; t != nullptr; t = t->next) {
            if (!seen.emplace(t, chain).second)
                return describe("token reached twice", t);
            if (t->type >= TOKEN_TYPE_LIMIT) return describe("type beyond the limit", t);
            if (t->next != nullptr && t->next->prev != t)
                return describe("next sibling not pointing back", t);
            if (parent != nullptr &&
                (t->start < parent->start || t->start + t->len > parent->start + parent->len))
                return describe("child outside its parent", t);
            // Blocks start where their first line starts, indentation and
            // markers included, so a list item's marker, put first into the
            // item's first block, may lie inside the block after it: only the
            // starts are ordered, and not after such a marker.
            const bool item_marker =
                t == head && (t->type == TOKEN_MARK_LIST_BULLET || t->type == TOKEN_MARK_LIST_ENUMERATOR);
            if (!item_marker && t->next != nullptr && t->next->start < t->start)
                return describe("next sibling starting earlier", t);
            if (const token *p = t->partner) {
                if (p->partner != t) return describe("partner not pointing back", t);
                if (t->unpaired) return describe("paired token marked unpaired", t);
                const auto before = seen.find(p);
                if (before == seen.end() || before->second != chain) {
                    open.push_back(t);
                } else {
                    if (open.empty() || open.back() != p) return describe("crossing pairs", t);
                    open.pop_back();
                }
            }
            if (wrapped_pair(t->type)) {
                const token *opener = t->child;
                if (opener == nullptr || opener->partner == nullptr ||
                    opener->partner != opener->tail || opener->start != t->start ||
                    opener->tail->start + opener->tail->len != t->start + t->len)
                    return describe("pair parent not spanning its partners", t);
            }
            if (t->child != nullptr) heads.emplace_back(t->child, t);
            last = t;
        }
        if (!open.empty()) return describe("partner outside the chain", open.back());
        if (head->tail != last) return describe("chain head's tail not the last token", head);
    }
    return {};
}

// After the emphasis pass: a paired "*" or "_" left outside code spans and
// math, which the pass does not enter, or an empty string.
inline std::string emphasis_left(const token *root)
{
    std::vector<const token *> heads{root};
    while (!heads.empty()) {
        const token *t = heads.back();
        heads.pop_back();
        for (; t != nullptr; t = t->next) {
            if ((t->type == TOKEN_MARK_STAR || t->type == TOKEN_MARK_UNDERSCORE) &&
                t->partner != nullptr)
                return describe("paired emphasis mark left", t);
            if (t->child != nullptr && t->type != TOKEN_SPAN_CODE && t->type != TOKEN_SPAN_MATH)
                heads.push_back(t->child);
        }
    }
    return {};
}

} // namespace token_tree_check
