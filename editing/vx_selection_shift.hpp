#ifndef JW_EDITING_VX_SELECTION_SHIFT_HPP
#define JW_EDITING_VX_SELECTION_SHIFT_HPP

#include "editing/vx_range.h"

namespace vexlo
{

// Moves a range that lay behind an edit by the edit's growth. The edit is the
// replaced range in the text as it was before; an edit of (-1,-1) stands for
// one that ended at 0. A part of the range that the edit overlapped ends up
// at the edit's new end, and the result never leaves 0..text_length, so that a
// neighbour's edit reaching into a later selection cannot wrap it. (-1,-1)
// stays as it is.
range shift_past_edit(range r, range edit, int64_t delta, uint64_t text_length);

} // namespace vexlo

#endif
