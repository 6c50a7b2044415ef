/* Diff, match and patch on UTF-8 byte strings.
 *
 * The diff engine lists the differences between two texts as deletions,
 * equalities and insertions, never cutting a multi-byte character between
 * two diffs. Patches carry those changes with a few bytes of context so that
 * they still apply to a text that changed meanwhile; they are located by a
 * fuzzy bitap search scored by errors and distance from the expected place.
 * Offsets and lengths are bytes. Texts are NUL-terminated or counted, and
 * must not contain NUL bytes. Every result list or text is newly allocated
 * and freed by the caller. */
#ifndef JW_EDITING_DMP_H
#define JW_EDITING_DMP_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { DMP_DIFF_DELETE = 1, DMP_DIFF_EQUAL = 2, DMP_DIFF_INSERT = 3 };

/* One node of a diff list; the list owns its texts. */
typedef struct dmp_diff {
    int op;     /* DMP_DIFF_DELETE, DMP_DIFF_EQUAL or DMP_DIFF_INSERT */
    char *text; /* NUL-terminated bytes */
    struct dmp_diff *next;
} dmp_diff;

/* One node of a patch list; it owns its diffs. */
typedef struct dmp_patch {
    dmp_diff *diffs;
    uint64_t start1;  /* byte offset in the source text */
    uint64_t start2;  /* byte offset in the destination text */
    uint64_t length1; /* source bytes covered */
    uint64_t length2; /* destination bytes covered */
    struct dmp_patch *next;
} dmp_patch;

typedef struct dmp_options {
    float match_threshold;  /* highest score of a fuzzy match: 0 exact only, 1 anything */
    int match_distance;     /* distance scale of the match score */
    int max_pattern_bits;   /* longest bitap pattern, and the size patches are split to */
    float delete_threshold; /* largest share of differing bytes when a long patch applies */
    int patch_margin;       /* context bytes on each side of a patch */
    double diff_timeout;    /* seconds a diff may bisect before it gives up; 0 or less: no limit */
} dmp_options;

/* A half-match split: the bounds of the common middle in each text. */
typedef struct dmp_half_match {
    size_t start1, end1; /* middle in text1 (or the long text, from dmp_half_match_at) */
    size_t start2, end2; /* middle in text2 (or the short text) */
} dmp_half_match;

/* Diff lists. */
dmp_diff *dmp_diff_new(int op, const char *text);
void dmp_diff_list_free(dmp_diff *list);
dmp_diff *dmp_diff_texts(const char *text1, const char *text2);
dmp_diff *dmp_diff_texts_counted(const char *text1, const char *text2, size_t length1,
                                 size_t length2);
dmp_diff *dmp_diff_texts_with_options(const char *text1, const char *text2, size_t length1,
                                      size_t length2, const dmp_options *options);
dmp_diff *dmp_diff_main(const char *text1, const char *text2, size_t length1, size_t length2);
dmp_diff *dmp_diff_compute(const char *text1, const char *text2, size_t length1, size_t length2);
dmp_diff *dmp_diff_middle_snake(const char *text1, const char *text2, size_t length1,
                                size_t length2);
dmp_diff *dmp_diff_bisect_split(const char *text1, const char *text2, size_t x, size_t y,
                                size_t length1, size_t length2);
dmp_half_match *dmp_diff_half_match(const char *text1, const char *text2, size_t length1,
                                    size_t length2);
dmp_half_match *dmp_half_match_at(const char *long_text, const char *short_text, size_t long_length,
                                  size_t short_length, size_t seed_start);

/* Clean-ups; each takes over the list and returns the list that replaces it. */
dmp_diff *dmp_diff_merge_runs(dmp_diff *list);
dmp_diff *dmp_diff_drop_trivial_equalities(dmp_diff *list);
dmp_diff *dmp_diff_shift_to_boundaries(dmp_diff *list);
dmp_diff *dmp_diff_keep_utf8_whole(dmp_diff *list);
int dmp_boundary_score(const char *left, const char *right);

char *dmp_diff_text1(const dmp_diff *list);
char *dmp_diff_text2(const dmp_diff *list);
size_t dmp_diff_x_index(const dmp_diff *list, size_t location);
size_t dmp_diff_levenshtein(const dmp_diff *list);
char *dmp_diff_to_critic(const dmp_diff *list);

/* Byte edits of one diff's text. */
void dmp_diff_prepend_bytes(dmp_diff *diff, const char *bytes, size_t n);
void dmp_diff_append_bytes(dmp_diff *diff, const char *bytes, size_t n);
void dmp_diff_drop_leading(dmp_diff *diff, size_t n);
void dmp_diff_drop_trailing(dmp_diff *diff, size_t n);
size_t dmp_diff_trailing_char_length(const dmp_diff *diff);

/* Common prefixes and suffixes. The affixes never overlap: the suffix is
 * measured on what follows the prefix. */
size_t dmp_common_prefix(const char *text1, const char *text2);
size_t dmp_common_prefix_into(const char *text1, const char *text2, size_t length1, size_t length2);
size_t dmp_common_suffix(const char *text1, const char *text2);
size_t dmp_common_suffix_counted(const char *text1, const char *text2, size_t length1,
                                 size_t length2);
size_t dmp_common_suffix_into(const char *text1, const char *text2, size_t length1, size_t length2,
                              size_t floor);
void dmp_common_affixes(const char *text1, const char *text2, size_t *prefix, size_t *suffix);
void dmp_common_affixes_counted(const char *text1, const char *text2, size_t length1,
                                size_t length2, size_t *prefix, size_t *suffix);
/* The affixes the merge clean-up factors out of a run's deleted and inserted
 * texts (counted). */
void dmp_common_affix_lengths(const char *text1, const char *text2, size_t length1,
                              size_t length2, size_t *prefix, size_t *suffix);
bool dmp_text_starts_with(const char *text, const char *part);
bool dmp_text_ends_with(const char *text, const char *part);
int dmp_blank_line_start(const char *text);
int dmp_blank_line_end(const char *text);

/* Options; the caller frees them with free(). */
dmp_options *dmp_options_new(void);

/* Patches. */
dmp_patch *dmp_patch_new(void);
dmp_patch *dmp_patch_copy(const dmp_patch *patch);
dmp_patch *dmp_patch_list_copy(const dmp_patch *list);
void dmp_patch_list_free(dmp_patch *list);
dmp_diff *dmp_patch_last_diff(const dmp_patch *patch);
void dmp_patch_append_diffs(dmp_patch *patch, dmp_diff *diffs);
void dmp_patch_prepend_diffs(dmp_patch *patch, dmp_diff *diffs);
void dmp_patch_append_diff_copy(dmp_patch *patch, const dmp_diff *diff);
void dmp_patch_drop_first_diff(dmp_patch *patch);
dmp_diff *dmp_diff_list_append_copies(dmp_diff *list, const dmp_diff *from);

dmp_patch *dmp_make_patches(const char *text1, const char *text2, const dmp_options *options);
dmp_patch *dmp_patch_make_from_text_and_diffs(const char *text1, const dmp_diff *diffs,
                                              const dmp_options *options);
dmp_patch *dmp_patch_make_from_diffs(const dmp_diff *diffs, const dmp_options *options);
void dmp_patch_add_context(dmp_patch *patch, const char *text, const dmp_options *options);
dmp_patch *dmp_patch_split_max(dmp_patch *list, const dmp_options *options);
char *dmp_patch_add_padding(dmp_patch *list, const dmp_options *options);
char *dmp_apply_patches(const dmp_patch *list, const char *text, unsigned char *applied,
                        const dmp_options *options);

/* Storage form of the undo history: only the changes, the first patch with
 * at most 15 bytes of leading context. */
dmp_patch *dmp_patch_list_compact(dmp_patch *list);
dmp_patch *dmp_patch_compact(dmp_patch *patch);

void dmp_patch_print(const dmp_patch *patch);
void dmp_patch_list_print(const dmp_patch *list);

/* Match. Patterns of 32 bytes or more are refused by every bitap search. */
int64_t dmp_find_match(const char *text, size_t text_length, const char *pattern,
                       size_t pattern_length, size_t expected, const dmp_options *options);
int64_t dmp_bitap_offset(const char *text, size_t text_length, const char *pattern,
                         size_t pattern_length, size_t expected, const dmp_options *options);
double bitap_score(size_t errors, size_t location, size_t expected, size_t pattern_length,
                   int distance);
const char *bitap_match_near(const char *text, const char *pattern, size_t expected, int distance,
                             size_t text_length, size_t pattern_length, const dmp_options *options);
const char *bitap_match_near_string(const char *text, const char *pattern, size_t expected,
                                    int distance, const dmp_options *options);
const char *bitap_find(const char *text, const char *pattern, size_t text_length,
                       size_t pattern_length);
const char *bitap_find_string(const char *text, const char *pattern);
const char *bitap_find_last(const char *text, const char *pattern, size_t text_length,
                            size_t pattern_length);
const char *bitap_find_last_string(const char *text, const char *pattern);
const char *bitap_find_fuzzy(const char *text, const char *pattern, size_t errors,
                             size_t text_length, size_t pattern_length);
const char *bitap_find_fuzzy_string(const char *text, const char *pattern, size_t errors);
const char *bitap_find_fuzzy_last(const char *text, const char *pattern, size_t errors,
                                  size_t text_length, size_t pattern_length);
const char *bitap_find_fuzzy_last_string(const char *text, const char *pattern, size_t errors);

#ifdef __cplusplus
}
#endif

#endif
