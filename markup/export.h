/* The single entry through which every export of a parsed document passes,
 * with the pieces it owns: automatic linking of defined abbreviations and
 * glossary terms, the asset table of packaged exports, and the raw-filter
 * test that decides whether raw content is written for a format. */
#ifndef JW_MARKUP_EXPORT_H
#define JW_MARKUP_EXPORT_H

#include <stdbool.h>

#include "markup/asset.h"
#include "markup/core/d_string.h"
#include "markup/engine.h"
#include "markup/output_formats.h"
#include "markup/token.h"
#include "markup/trie.h"
#include "markup/writer_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the export of the engine's last parse into out in the format. The
 * tree is changed while it is written, so the engine must have parsed just
 * before. OUT_CVL and unknown formats write nothing. False when a format has
 * no writer in this build (named in one line on standard error) or there is
 * no memory for the writer state. The engine keeps the export's assets and
 * random-label seed. */
bool cvl_export_tree(DString *out, cvl_engine *engine, short format);

/* Tags defined abbreviations (108) and glossary terms (110) in the text of
 * the engine's tree, whole words only; headers, code and math are left
 * alone. */
void cvl_autolink_terms(cvl_engine *engine);
void cvl_autolink_walk(cvl_engine *engine, token *first, trie *terms);
void cvl_autolink_token(cvl_engine *engine, token *text, trie *terms);

/* Records the URL in the state's assets unless it is already there. */
void cvl_asset_store(cvl_writer_state *state, const char *url);
/* The asset recorded for exactly this URL, or NULL. */
cvl_asset *cvl_asset_find(cvl_writer_state *state, const char *url);

/* Whether raw content with this filter text is written for the format. */
bool cvl_raw_filter_accepts(const char *filter, short format);
/* The same for a raw-attribute token (121); false for any other token. */
bool cvl_raw_token_accepts(token *raw, const char *source, short format);

#ifdef __cplusplus
}
#endif

#endif
