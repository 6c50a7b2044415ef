/* Note definitions: one footnote, citation, glossary entry or abbreviation.
 * Defined notes belong to the engine's note stacks; notes made inline during
 * an export belong to the writer state. */
#ifndef JW_MARKUP_NOTE_H
#define JW_MARKUP_NOTE_H

#include <stdbool.h>
#include <stddef.h>

#include "markup/token.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct cvl_note {
    token *label;     /* borrowed: the definition's bracket, or the inline reference */
    char *label_form; /* label form of the label's source range; none for an inline citation */
    char *clean_form; /* cleaned inner text of the label; none for an inline citation */
    token *content;   /* the note's text as a paragraph (77) */
    size_t number;    /* position among the used notes of its kind, from 1; (size_t)-1 until used */
    bool owns_content; /* content is a paragraph made to wrap the text */
    bool cited;        /* a reference to it wrote its reference id in this export */
    bool listed;       /* its item, and any back-reference, is written in this export */
} cvl_note;

/* A new note. With a label, its keys come from the label token (the cleaned
 * inner text lowered when lowercase is set). Content that is not a paragraph
 * loses leading blanks (a text token), trailing blank lines and line ends,
 * and the chain from it is wrapped into a new paragraph that the note owns
 * (the tokens inside stay with the tree). NULL when memory runs out. */
cvl_note *cvl_note_create(const char *source, token *label, token *content, bool lowercase);
/* Frees the texts, a wrapping paragraph the note owns (not its children) and
 * the record. */
void cvl_note_destroy(cvl_note *note);

#ifdef __cplusplus
}
#endif

#endif
