/* The label of a header: its manual label, a random number, or the label
 * form of its text. It serves as the header's id in the output and as the
 * target of the table of contents. */
#ifndef JW_MARKUP_HEADER_LABEL_H
#define JW_MARKUP_HEADER_LABEL_H

#include "markup/token.h"
#include "markup/writer_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new string (caller frees). With EXT_RANDOM_LABELS and no manual label,
 * the number drawn from the state's label seed and count (the count then
 * advances), so an export with the same seed repeats its labels. With
 * EXT_NO_LABELS a manual label's bracket is not retyped, as the header is
 * then written with it. NULL when memory runs out. */
char *cvl_header_label(const char *source, token *header, cvl_writer_state *state);

#ifdef __cplusplus
}
#endif

#endif
