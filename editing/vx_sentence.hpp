// Sentences of many ranges of one text, found in a single parse of it.
#ifndef JW_EDITING_VX_SENTENCE_HPP
#define JW_EDITING_VX_SENTENCE_HPP

#include <cstdint>

#include "editing/vx_context.h"
#include "markup/token.h"

namespace vexlo
{
// Answers as vx_sentence_range does. The text is parsed when the first
// sentence is asked for, and its blocks serve every later one: the text must
// not change while the finder lives. Ranges asked for in text order cost no
// more together than one pass over the blocks.
class sentence_finder
{
  public:
    explicit sentence_finder(Vexlo *ctx) : ctx_(ctx) {}
    ~sentence_finder();
    sentence_finder(const sentence_finder &) = delete;
    sentence_finder &operator=(const sentence_finder &) = delete;

    range sentence(uint64_t location, uint64_t length);

  private:
    token *first_block_for(uint64_t location);

    Vexlo *ctx_;
    token *blocks_ = nullptr;
    bool parsed_ = false;
    // Where the last search started among the top-level blocks, and for
    // which location.
    token *from_ = nullptr;
    uint64_t from_location_ = 0;
};
} // namespace vexlo

#endif
