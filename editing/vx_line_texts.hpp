// The texts of the line commands as they are built, with their real sizes:
// lines that hold a NUL byte come back whole, not cut short at it.
#ifndef JW_EDITING_VX_LINE_TEXTS_HPP
#define JW_EDITING_VX_LINE_TEXTS_HPP

#include <cstdint>
#include <string>

#include "editing/vx_range.h"

namespace vexlo
{
// The lines a selection touches, with the last one's line end: as
// vx_line_range, but a selection that starts between a CR and its LF starts
// on the CR's line, so that the pair is never split.
range line_block(const char *text, range selection);

std::string indented_lines(const char *text, uint64_t offset, uint64_t length);
std::string outdented_lines(const char *text, uint64_t offset, uint64_t length);

// The lines of the selection swapped with the line before (after) them; the
// range of text they replace is left in replaced. Moving down needs the
// text's length to tell whether a line follows. tracked is as for
// part_line_ends_at_edges.
std::string lines_moved_up(const char *text, range selection, range *replaced, bool tracked);
std::string lines_moved_down(const char *text, uint64_t text_length, range selection,
                             range *replaced, bool tracked);

// New lines put in place of replaced must not pair with the text around it:
// after a lone CR the LFs that start them, and before an LF the lone CRs
// that end them, would make one CR LF line end with it and lose an empty
// line. Those line ends take the kind of the one they meet; lines of nothing
// but line ends between a lone CR and an LF end in a CR LF instead. Under
// change tracking (tracked) the lines meet the text after them as it reads
// once its changes are accepted: a change that follows them, left by a later
// selection's edit or already there, reads as what accepting leaves (nothing
// of a deletion or a comment, the text of an addition or a highlight, a
// substitution's new text) and then as the text after it. Lines start after
// a line end, so what stands before them is never markup.
void part_line_ends_at_edges(const char *text, range replaced, std::string &lines, bool tracked);
} // namespace vexlo

#endif
