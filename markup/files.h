/* The engine's small file layer: whole files (or standard input) into
 * growable strings, and "/"-separated paths. Returned paths and strings are
 * new allocations that the caller frees. */
#ifndef JW_MARKUP_FILES_H
#define JW_MARKUP_FILES_H

#include <stdbool.h>

#include "markup/core/d_string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The whole regular file at path with any leading byte-order marks removed;
 * NULL when it cannot be opened or is not a regular file (a device, a FIFO
 * or a folder would never end or would block). A read error ends the read
 * and keeps the bytes read so far. */
DString *cvl_file_read(const char *path);
/* Standard input to its end, then closes it. No byte-order mark is removed. */
DString *cvl_stdin_read(void);

bool cvl_path_is_separator(char c);
/* Appends "/" when the path is empty or does not end with one. */
void cvl_path_add_trailing_separator(DString *path);
/* directory + "/" + name, with one separator; an absolute name stands alone.
 * NULL when both are NULL or memory runs out. */
char *cvl_path_join(const char *directory, const char *name);
/* Splits at the last "/" at index 1 or more: directory keeps that "/", name
 * the rest. Without one: "" and a copy of the path. Either output may be
 * NULL. */
void cvl_path_split(const char *path, char **directory, char **name);
/* The canonical absolute path of an existing file or folder, or NULL. */
char *cvl_path_absolute(const char *path);

#ifdef __cplusplus
}
#endif

#endif
