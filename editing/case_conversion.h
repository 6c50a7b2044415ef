#ifndef JW_EDITING_CASE_CONVERSION_H
#define JW_EDITING_CASE_CONVERSION_H

/* Title case and sentence case of UTF-8 text, token by token, and the four
   case commands of an editing context. Converted strings are newly allocated
   and freed by the caller with free. */

#include <stddef.h>
#include <stdint.h>

#include "editing/vx_context.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CASE_MODE_TITLE 1
#define CASE_MODE_SENTENCE 2

/* Converts the first length bytes of the NUL-terminated text (the text after
   them is read to class the last word) and removes leading and trailing
   spaces and tabs. NULL for NULL text. */
char *vx_change_case_words(const char *text, int64_t length, int mode);
char *vx_title_case_text(const char *text, int64_t length);
char *vx_sentence_case_text(const char *text, int64_t length);

/* Converts the first line and copies the rest of the text unchanged. */
char *vx_change_case_first_line(const char *text, int mode);
char *vx_title_case_first_line(const char *text);
char *vx_sentence_case_first_line(const char *text);

/* 4 (CASE_WORD) when the word is lower case apart from its first character,
   else 3 (CASE_KEEP). */
int vx_unicode_word_case_class(const char *text, size_t length);

/* Commands over every selection of the context (with SMART_MULTI_SELECTION):
   each selection, from the last to the first, is replaced by its converted
   text and becomes a caret after it; a replacement that the context refuses
   leaves its selection as it was. Lower and upper case change ASCII letters
   only. Without SMART_MULTI_SELECTION they only clear the last ranges. */
void vx_title_case(Vexlo *ctx);
void vx_sentence_case(Vexlo *ctx);
void vx_lower_case(Vexlo *ctx);
void vx_upper_case(Vexlo *ctx);

#ifdef __cplusplus
}
#endif

#endif
