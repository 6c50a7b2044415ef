/* The engine's programming interface for applications: export a text in one
 * of the output formats to a string, a file or a package, read and change its
 * metadata, list the files transclusion would include, convert outline and
 * mind-map sources to text, and ask for the version.
 *
 * Most operations come in three forms: over an engine, over a NUL-terminated
 * text (a temporary engine over a copy) and over a caller's DString (a
 * temporary engine over it, which leaves the string to the caller).
 * Results are new allocations that the caller frees, unless said otherwise. */
#ifndef JW_MARKUP_API_H
#define JW_MARKUP_API_H

#include <stdbool.h>
#include <stddef.h>

#include "markup/core/d_string.h"
#include "markup/core/stack.h"
#include "markup/engine.h"
#include "markup/extensions.h"
#include "markup/output_formats.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Export. A format whose writer or packager is not part of this build gives
 * NULL (or writes nothing) and says so in one line on standard error. */

/* The export in the format, parsed afresh; OUT_CVL gives the source itself.
 * Relative asset paths are resolved against directory. */
DString *cvl_engine_export_data(cvl_engine *engine, short format, const char *directory);
DString *cvl_text_convert_to_data(const char *text, unsigned long extensions, short format,
                                  short language, const char *directory);
DString *cvl_dstring_convert_to_data(DString *text, unsigned long extensions, short format,
                                     short language, const char *directory);
/* The same export written to path; perror(path) when it cannot be opened. */
void cvl_engine_export_file(cvl_engine *engine, short format, const char *directory,
                            const char *path);
void cvl_text_convert_to_file(const char *text, unsigned long extensions, short format,
                              short language, const char *directory, const char *path);
void cvl_dstring_convert_to_file(DString *text, unsigned long extensions, short format,
                                 short language, const char *directory, const char *path);
/* The written tree and a line feed, without packaging. */
char *cvl_engine_convert(cvl_engine *engine, short format);
char *cvl_text_convert(const char *text, unsigned long extensions, short format, short language);
char *cvl_dstring_convert(DString *text, unsigned long extensions, short format, short language);

/* Metadata. */

/* True when the source begins with a metadata block; *end (may be NULL)
 * receives its length, 0 when there is none. Reads the block's entries
 * afresh into the engine. */
bool cvl_engine_has_metadata(cvl_engine *engine, size_t *end);
bool cvl_text_has_metadata(const char *text, size_t *end);
bool cvl_dstring_has_metadata(DString *text, size_t *end);
/* The value of the key (compared in label form), borrowed from the engine
 * until its next clear; NULL when there is none. */
const char *cvl_engine_metadata_value(cvl_engine *engine, const char *key);
char *cvl_text_metadata_value(const char *text, const char *key);
char *cvl_dstring_metadata_value(DString *text, const char *key);
/* The keys in label form, each followed by a line feed; NULL without
 * metadata. */
char *cvl_engine_metadata_keys(cvl_engine *engine);
char *cvl_text_metadata_keys(const char *text);
char *cvl_dstring_metadata_keys(DString *text);
/* Sets the key's value in the source text (adds the key, or a metadata block,
 * when missing); a NULL value leaves the key with an empty value. A missing
 * key that no metadata line can hold (empty, or not a letter or digit
 * followed by letters, digits, "_", ".", "-" and blanks) is not added: its
 * line would continue the value before it. */
void cvl_engine_set_metadata_value(cvl_engine *engine, const char *key, const char *value);
void cvl_dstring_set_metadata_value(DString *text, const char *key, const char *value);
char *cvl_text_set_metadata_value(const char *text, const char *key, const char *value);

/* Transclusion manifest: the paths (char*, owned by the caller with the
 * stack) that transclusion of the text would try to include. */
stack *cvl_engine_transclusion_list(cvl_engine *engine, const char *search_path,
                                    const char *source_path);
stack *cvl_text_transclusion_list(const char *text, const char *search_path,
                                  const char *source_path);
stack *cvl_dstring_transclusion_list(DString *text, const char *search_path,
                                     const char *source_path);

/* Outline (OPML) and mind-map sources converted to dialect text; the engine
 * keeps the source it had. */
DString *cvl_engine_opml_to_text(cvl_engine *engine);
DString *cvl_text_opml_to_text(const char *text);
DString *cvl_dstring_opml_to_text(DString *text);
DString *cvl_engine_itmz_to_text(cvl_engine *engine);
DString *cvl_text_itmz_to_text(const char *text);
DString *cvl_dstring_itmz_to_text(DString *text);

/* "6.4.0" in a new string; NULL when out of memory. */
char *cvl_version_string(void);

#ifdef __cplusplus
}
#endif

#endif
