// Pieces shared by the clean-up and convert commands.
#ifndef JW_EDITING_VX_CLEANUP_SUPPORT_HPP
#define JW_EDITING_VX_CLEANUP_SUPPORT_HPP

#include <cstdint>
#include <string>
#include <string_view>

#include "editing/vx_range.h"
#include "markup/core/d_string.h"
#include "markup/engine.h"
#include "markup/token.h"

// Replaces every occurrence of from in the string, left to right, never
// rescanning what was inserted. Returns the change of length.
long vx_replace_all(DString *text, const char *from, const char *to);

// Collapses every run of spaces to one and puts two spaces before every LF,
// the hard line break that keeps table rows and metadata lines apart; an LF
// that a backslash escapes is a hard break already and gets none.
void vx_tidy_line_spaces(DString *text);

namespace vexlo
{
// The paragraph workers, moving the selection (when not NULL) over a reflow
// as the list workers do: a CR LF joined into a space shortens the text.
void reflow_paragraphs(cvl_engine *engine, token *chain, int64_t *shift, range *selection);
void clean_paragraphs(cvl_engine *engine, uint64_t location, uint64_t length, int64_t *block_start,
                      uint64_t *old_length, uint64_t *new_length, range *selection);
} // namespace vexlo

// Runs rewrite over the text with each CR LF line end as one LF, then puts
// the CR LF line ends back, so spaces a rewrite adds before a line end never
// come between its CR and its LF.
template <class Rewrite> void vx_with_lf_line_ends(DString *text, Rewrite rewrite)
{
    const bool crlf = vx_replace_all(text, "\r\n", "\n") != 0;
    rewrite();
    if (crlf) vx_replace_all(text, "\n", "\r\n");
}

// Replaces [start, start + length) of the copy by bytes, as an erase and an
// insertion do (the bytes up to a NUL among them, then NULs).
void vx_splice_copy(DString *copy, uint64_t start, uint64_t length, std::string_view bytes);

// Moves the selection over such a replacement by new_length bytes: a change
// before it shifts it, a change inside it resizes it, and an end inside the
// change stays inside the new bytes.
void vx_move_selection(range *selection, uint64_t start, uint64_t length, uint64_t new_length);

// A byte that occurs nowhere in the text and is no letter, digit, space,
// tab, line end, period, backslash, pipe or "#": markers built from it cannot be confused
// with the user's text. 0 when every candidate occurs.
char vx_unused_marker_byte(std::string_view text);

// A line that ends in two spaces or a backslash ends in a hard break, which
// reflow keeps: the next line stays a line of its own.
inline bool vx_ends_in_hard_break(std::string_view line)
{
    return line.ends_with("  ") || line.ends_with('\\');
}

// The text as the entity and typography clean-ups leave it, in that order
// (the full clean-up runs them after reflow).
std::string vx_typography_as_ascii(std::string text);

// The bullet to write before rest, the item's text after its marker: wanted,
// unless the line would then read as a rule ("* **", "- --") and end the
// list there; then fallback, or "+" when that reads as one too. A "+" line is
// never a rule, and items of any bullets make one list.
char vx_bullet_before(char wanted, std::string_view rest, char fallback = '+');

// Copy-relative start of a token: its parse position moved by the shift.
inline uint64_t vx_shifted(const token *t, int64_t shift)
{
    return static_cast<uint64_t>(static_cast<int64_t>(t->start) + shift);
}

#endif
