/* Link definitions and their attributes. Defined links belong to the
 * engine's link stack; inline links live until the writer has written them. */
#ifndef JW_MARKUP_LINK_H
#define JW_MARKUP_LINK_H

#include <stdint.h>

#include "markup/token.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One attribute given after a link's destination and title: key="value". */
typedef struct cvl_attr {
    char *key;
    char *value; /* one enclosing double quote removed at each end */
    struct cvl_attr *next;
} cvl_attr;

enum cvl_link_kind {
    CVL_LINK_INLINE = 1,
    CVL_LINK_REFERENCE = 4,
    CVL_LINK_HEADER_OR_CAPTION = 8 /* label of a header or table caption */
};

typedef struct cvl_link {
    token *label;         /* borrowed: the token naming the link; NULL for an inline link */
    char *label_form;     /* label form of the label's source range; NULL without label */
    char *clean_form;     /* cleaned, lowered text between the label's markers */
    char *url;            /* destination, cleaned without lowering */
    char *title;          /* without its quotes; NULL when none */
    cvl_attr *attributes; /* in text order; NULL when none */
    uint16_t kind;        /* enum cvl_link_kind */
} cvl_link;

/* A new link: keys from the label token (when given), url cleaned without
 * lowering, a copy of the title, the attributes parsed from attribute_text
 * (when given). NULL when memory runs out. */
cvl_link *cvl_link_create(const char *source, token *label, const char *url, const char *title,
                          const char *attribute_text, uint16_t kind);
/* Frees the texts, the attribute list and the record. */
void cvl_link_destroy(cvl_link *link);

/* An attribute owning key (taken over) and a copy of value without one
 * enclosing double quote at each end; a trailing quote of value is cut in
 * place. NULL when memory runs out (key is then freed). */
cvl_attr *cvl_attr_create(char *key, char *value);
/* The attributes of a text such as ` class=x id="y"`, in order; parsing
 * stops at the first place that holds no attribute. */
cvl_attr *cvl_attr_list_parse(const char *text);
/* Frees the attribute and every one after it. */
void cvl_attr_list_destroy(cvl_attr *list);

#ifdef __cplusplus
}
#endif

#endif
