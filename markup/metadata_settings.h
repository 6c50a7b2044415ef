/* Metadata lookups of the writers and the settings that metadata keys make
 * to an export: header level offsets per format, language and quotation
 * style, the LaTeX variant, the bibliography, and whether the export is a
 * complete document. */
#ifndef JW_MARKUP_METADATA_SETTINGS_H
#define JW_MARKUP_METADATA_SETTINGS_H

#include "markup/engine.h"
#include "markup/meta.h"
#include "markup/writer_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Highest level a header of level 1 may be given. */
#define CVL_MAX_BASE_HEADER_LEVEL 6

/* The entry whose key equals the key cleaned and lowered (multi-word keys
 * must already be in label form, such as "latexfooter"); NULL when none. */
cvl_meta *cvl_metadata_entry_find(cvl_writer_state *state, const char *key);
/* The value (borrowed) of the entry whose key equals the key's label form;
 * NULL when none. */
const char *cvl_metadata_lookup(cvl_writer_state *state, const char *key);

/* Applies the engine's metadata to the state, in document order: the header
 * level keys (a format's own key wins over "Base Header Level", which counts
 * only the first time; the level is kept within 1 and
 * CVL_MAX_BASE_HEADER_LEVEL), "Language", "Quotes Language", "LaTeX Mode"
 * (LaTeX into Beamer or Memoir), "BibTeX" (the bibliography), and any other
 * key makes the export complete unless EXT_SNIPPET is set. Nothing happens
 * under EXT_COMPATIBILITY or EXT_SKIP_METADATA. */
void cvl_apply_metadata_settings(cvl_engine *engine, cvl_writer_state *state);

#ifdef __cplusplus
}
#endif

#endif
