// Replacements in a command's copy of a note, made front to back.
#ifndef JW_EDITING_VX_COPY_EDITS_HPP
#define JW_EDITING_VX_COPY_EDITS_HPP

#include <cstdint>
#include <string_view>

#include "markup/core/d_string.h"

// Until finish(), the copy reads as the edited text so far followed by the
// old copy from the end of the last edit on: each edit appends to the first
// rather than moving the rest of a long note, which made a walk over many
// markers quadratic in them. A read or edit that reaches back into edited
// text finishes first and so sees the copy exactly as single edits leave it.
namespace vexlo
{

class copy_edits
{
  public:
    explicit copy_edits(DString *copy);
    copy_edits(const copy_edits &) = delete;
    copy_edits &operator=(const copy_edits &) = delete;
    ~copy_edits();

    uint64_t length() const { return out_->length + copy_->length - done_; }

    // The text from at on, up to the copy's end; valid until the next edit.
    const char *text_at(uint64_t at);

    // Replaces [start, start + length) by bytes: all of them when verbatim,
    // else as an insertion keeps them (up to a NUL among them, then NULs).
    // A range outside the text goes to the copy as an erase and an insertion.
    void replace(uint64_t start, uint64_t length, std::string_view bytes, bool verbatim);

    // Makes the copy the edited text.
    void finish();

  private:
    DString *copy_;
    DString *out_;
    uint64_t done_ = 0; // bytes of the copy already in out_
};

// Inserts exactly n bytes at pos, a NUL among them included: d_string's own
// insertion stops at a NUL and pads the rest with NULs.
void insert_verbatim(DString *s, uint64_t pos, const char *bytes, uint64_t n);

} // namespace vexlo

#endif
