/* Source preparation before a parse: the "cvlheader" and "cvlfooter"
 * metadata texts, and transclusion, which replaces "{{path}}" markers by the
 * contents of the named files, recursively. */
#ifndef JW_MARKUP_TRANSCLUDE_H
#define JW_MARKUP_TRANSCLUDE_H

#include "markup/core/d_string.h"
#include "markup/core/stack.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Replaces the markers in source by file contents. Relative paths resolve
 * against search_path (or the "transclude base" of the metadata, relative to
 * source_path's folder); format only picks the extension for a trailing
 * ".*". in_progress (borrowed paths) is the chain of files being included,
 * NULL for a new one; manifest, when given, receives a copy of every path
 * tried, once. Unreadable files and cycles keep their markers. */
void cvl_transclude(DString *source, const char *search_path, const char *source_path, short format,
                    stack *in_progress, stack *manifest);
/* Inserts "\n\n" and the "cvlheader" value after the metadata block. */
void cvl_insert_header_file(DString *source);
/* Appends "\n\n" and the "cvlfooter" value. */
void cvl_append_footer_file(DString *source);

#ifdef __cplusplus
}
#endif

#endif
