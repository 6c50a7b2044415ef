#ifndef JW_EDITING_COMPLETION_H
#define JW_EDITING_COMPLETION_H

/* Word completion of an editing context from three dictionaries: the external
   one that the host fills (word lists, words harvested from other notes), the
   internal one harvested lazily from the context's own text, and a custom one
   for the host's second completion list. Requests list the words holding the
   typed letters in order, ranked by a fuzzy score, one word per line. Every
   returned text is newly allocated; the caller frees it with free. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "editing/tst.h"
#include "editing/vx_context.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Filling the context's dictionaries. */
void vx_add_completion_word(Vexlo *ctx, const char *word);
/* One entry per line of the text. */
void vx_add_completion_word_list(Vexlo *ctx, const char *text);
void vx_replace_completion_word_list(Vexlo *ctx, const char *text);
/* The words of prose: runs of letters with apostrophes and hyphens; in CJK
   scripts every character on its own. */
void vx_add_completion_words_from_text(Vexlo *ctx, const char *text);
void vx_replace_completion_words_from_text(Vexlo *ctx, const char *text);
void vx_erase_completion_words(Vexlo *ctx);
void vx_add_custom_completion_word(Vexlo *ctx, const char *word);
void vx_erase_custom_completions(Vexlo *ctx);

/* The three ways of filling any dictionary. */
void vx_dictionary_add_word(vx_tst_node **tree, const char *word, void *payload);
void vx_dictionary_add_lines(vx_tst_node **tree, const char *text, void *payload);
void vx_dictionary_harvest(vx_tst_node **tree, const char *text, void *payload);

/* With SMART_INTERNAL_COMPLETE, rebuilds a stale internal dictionary from the
   text, without the typed word itself. */
void vx_refresh_internal_dictionary(Vexlo *ctx, const char *typed);

/* Internal words that start with the prefix, then external ones; NULL when
   neither dictionary is on. */
char *vx_prefix_completions(Vexlo *ctx, const char *prefix);
/* External and internal words holding the typed letters, ranked and re-cased
   like the typed word when it is capitalised or in capitals. */
char *vx_fuzzy_completions(Vexlo *ctx, const char *typed, bool alternative_scorer);
/* Custom words holding the typed letters, ranked. */
char *vx_fuzzy_custom_completions(Vexlo *ctx, const char *typed, bool alternative_scorer);

/* Ranking of LF-joined candidates, highest score first. */
char *vx_fuzzy_rank(const char *typed, const char *candidates, bool alternative_scorer);
int32_t vx_fuzzy_score(const char *typed, const char *candidate);

/* State of the alternative scorer's walk. */
typedef struct vx_fuzzy_state {
    int32_t run;         /* matched bytes in a row */
    int previous;        /* previous candidate byte, -1 for none */
    int32_t misses_left; /* leading misses still charged at 4 */
    int32_t depth;       /* matches taken or skipped so far */
} vx_fuzzy_state;

/* The state after a byte of the candidate that was matched, or skipped. */
vx_fuzzy_state vx_fuzzy_state_next(vx_fuzzy_state state, bool matched, char byte);
int32_t vx_fuzzy_score_alt(const char *typed, const char *candidate, vx_fuzzy_state state);
int32_t vx_fuzzy_score_alt_start(const char *typed, const char *candidate);

/* Case class of a word from its ASCII letters: 0 no letters, 1 all capitals,
   2 small letters, 3 mixed, 4 capitalised. length -1: to the NUL. */
int vx_case_class(const char *word, int64_t length);
bool vx_is_lower_case_word(const char *word, int64_t length);
bool vx_is_upper_case_word(const char *word, int64_t length);
bool vx_is_mixed_case_word(const char *word, int64_t length);
bool vx_is_capitalized_word(const char *word, int64_t length);
/* Re-cases every line in place (stops at an empty line); class 3 changes
   nothing. */
void vx_apply_case_class(char *text, int64_t length, int case_class);
void vx_apply_case_class_to_word(char *word, int64_t length, int case_class);

/* A growable list of scored texts; it does not own the texts. */
typedef struct vx_scored_item {
    int32_t score;
    char *text;
} vx_scored_item;

typedef struct vx_scored_list {
    vx_scored_item *items;
    size_t count;
    size_t capacity;
} vx_scored_list;

vx_scored_list *vx_scored_list_new(void);
/* False when the list cannot grow. */
bool vx_scored_list_push(vx_scored_list *list, int32_t score, char *text);
/* Highest score first. */
void vx_scored_list_sort(vx_scored_list *list);
void vx_scored_list_free(vx_scored_list *list);
int vx_scored_compare(const void *a, const void *b);

#ifdef __cplusplus
}
#endif

#endif
