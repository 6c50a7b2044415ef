// The bytes of a block that none of its tokens covers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "markup/token.h"

namespace corvelle
{

// The markers of a block quote and the blanks and colons that the block
// passes took from its lines lie inside a block's range but belong to no
// content: they are found here so that content reads the same inside a
// container as on its own.
class uncovered_bytes
{
  public:
    explicit uncovered_bytes(const token *tree);
    // Those of a chain of tokens, from first to the chain's end.
    static uncovered_bytes of_chain(const token *first);

    bool holds(size_t offset) const;
    bool none() const { return gaps_.empty(); }
    // Turns the uncovered bytes of text, a copy of the source from offset
    // from on, into spaces.
    void blank(std::string &text, size_t from) const;
    // A copy of len bytes of the source from start, its uncovered bytes as
    // spaces.
    std::string blanked(const char *source, size_t start, size_t len) const;

  private:
    struct gap {
        size_t start, end;
    };
    // Takes in the gaps before the leaves of the chain from first, each
    // tree whole.
    void collect(const token *first, size_t &covered);
    // Takes in the gap before a leaf; true when t's children stand for it.
    bool take(const token *t, size_t &covered);

    std::vector<gap> gaps_; // in order, apart
};

// A pair's inner text (as the inner-text rule cuts it) with the bytes no
// token covers read as spaces: on a block quote's later lines its markers
// are no part of a key, term or title.
std::string covered_inner_text(const char *source, const token *pair);

} // namespace corvelle
