// Internals shared by the CriticMarkup files.
#ifndef JW_EDITING_VX_CRITIC_HPP
#define JW_EDITING_VX_CRITIC_HPP

#include <cstdint>

#include "editing/vx_critic.h"
#include "markup/token.h"
#include "markup/token_pair.h"

namespace vexlo_critic
{
// The process-wide pair table of the span tree, made on first use; NULL
// when it could not be allocated.
token_pair_table *pair_table();

inline uint64_t end_of(const token *t)
{
    return t->start + t->len;
}

// A token overlaps a range when it starts before the range's end and ends
// after its start: an empty range overlaps only a token holding it strictly
// inside.
inline bool overlaps(const token *t, uint64_t location, uint64_t length)
{
    return t && t->start < location + length && location < end_of(t);
}

// Whether what follows left would be read together with left's end: a
// backslash escaping it, or a delimiter running on into it. Markup written
// at such a join would not read back.
bool reads_across(const char *left, uint64_t left_length, const char *right, uint64_t right_length);

// The bit of a span kind in a set of kinds.
inline unsigned kind_bit(int kind)
{
    return 1u << kind;
}

// Whether text standing in a change of kind `own` would pair with the
// delimiters of that change or of one around it (kinds, a bit per kind): a
// closer of one of those kinds that no opener in the text takes, or an arrow
// or an opener of the change's own kind left unpaired. An opener of an outer
// kind is dropped by the change's own closer, and an arrow splits only the
// substitution it stands in. A change the text holds whole, a comment in a
// comment, is no harm.
bool pairs_outside(const char *text, uint64_t length, unsigned kinds, int own);

// Whether the range takes part of the markers (opener, closer, a
// substitution's arrows) of a change in the paired span tree under root that
// it does not hold whole, however deep: markup written around it would move
// those markers in or out of the change. Changes taken whole are no harm.
bool cuts_a_change(const token *root, uint64_t location, uint64_t length);

// Whether an edit inside a change would break it where it cannot be made
// after the change instead; the gate refuses it.
bool breaks_its_change(Vexlo *ctx, range edit, const char *new_text, uint64_t new_length);

// A span's opener is its first child; the opener's partner is its closer.
inline const token *opener_of(const token *span)
{
    return span->child;
}

inline const token *closer_of(const token *span)
{
    return span->child ? span->child->partner : nullptr;
}
} // namespace vexlo_critic

#endif
