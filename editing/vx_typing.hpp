// Small helpers shared by the typing handlers.
#ifndef JW_EDITING_VX_TYPING_HPP
#define JW_EDITING_VX_TYPING_HPP

#include <cstdint>

#include "editing/vx_context.h"
#include "editing/vx_no_range.hpp"

namespace vexlo
{
// Whether the engine reads the line that starts at start as a list item
// (not as text of code, HTML or a paragraph above), or as a table row (not
// as code or HTML). Each parses the context's text; false for a start past
// its end.
bool is_list_item_on_page(const Vexlo *ctx, uint64_t start);
bool is_table_row_on_page(const Vexlo *ctx, uint64_t start);

// Where the text of the line that ends at end stops as accepting the
// tracked changes reads it: before the closer of an addition opened before
// the caret, and the stamp comment after it, that the line ends with. Typing
// under change tracking leaves the caret before that closer.
uint64_t accepted_end(const Vexlo *ctx, uint64_t caret, uint64_t end);

// The context's NUL-terminated text.
inline const char *context_text(const Vexlo *ctx)
{
    return ctx->text_holder->text->text;
}

inline uint64_t context_length(const Vexlo *ctx)
{
    return ctx->text_holder->text->length;
}

// The new text is exactly this one byte.
inline bool is_single_byte(const DString *text, char byte)
{
    return text->length == 1 && text->text[0] == byte;
}

// A handler may only run on a context with a text and on real in/out values.
inline bool handler_arguments_valid(const Vexlo *ctx, const range *edit, const DString *new_text)
{
    return ctx && ctx->text_holder && ctx->text_holder->text && edit && new_text &&
           edit->location <= context_length(ctx) &&
           edit->length <= context_length(ctx) - edit->location;
}

inline void empty_text(DString *text)
{
    d_string_erase(text, 0, static_cast<size_t>(-1));
}

// The byte typed after an expansion that the edit and new text hold, not
// yet applied: the typing handlers after the expansion's get it at the caret
// the expansion leaves, and the edit and new text grow to take in what they
// do. Returns the selection to leave.
range type_after_expansion(Vexlo *ctx, range *edit, DString *new_text, char typed);
} // namespace vexlo

#endif
