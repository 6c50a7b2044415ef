// How the Markdown commands write their result into the text.
#ifndef JW_EDITING_VX_COMMAND_REPLACE_HPP
#define JW_EDITING_VX_COMMAND_REPLACE_HPP

#include <cstdint>
#include <functional>

#include "editing/vx_context.h"

// One vx_replace (one undo step) with the typing handlers switched off for
// the call, so that a command's text goes in exactly as built. An accepted
// edit ends every run of typing, as any edit that is no keystroke does.
range vx_command_replace(Vexlo *ctx, uint64_t location, uint64_t length, const char *text,
                         uint64_t text_length);

// vx_command_replace, answering where the text went in: the replace leaves
// the caret right after it, which under change tracking lies inside the
// markup written around it. VX_NONE when nothing was written.
uint64_t vx_command_write(Vexlo *ctx, uint64_t location, uint64_t length, const char *text,
                          uint64_t text_length);

// Rewrites the whole lines under a range as one command: the lines are
// copied, rewrite changes the copy (told where the lines start in the
// text), and one vx_command_replace puts it in their place. Returns the
// bytes the replace inserted (the rewritten lines, or the tracked change
// around them); without multiple selections, for a range outside the text,
// or when change tracking refuses the edit, the last ranges are cleared and
// the result is (-1,-1).
range vx_rewrite_lines(Vexlo *ctx, uint64_t location, uint64_t length,
                       const std::function<void(DString *lines, uint64_t start)> &rewrite);

// A private copy of the whole text of the context.
DString *vx_copy_of_text(const Vexlo *ctx);

#endif
