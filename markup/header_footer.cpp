// The "cvlheader" and "cvlfooter" metadata texts, added to the source before
// it is transcluded and parsed.
#include <cstdlib>
#include <string>

#include "markup/api.h"
#include "markup/core/char_class.h"
#include "markup/transclude.h"

extern "C" {

void cvl_insert_header_file(DString *source)
{
    if (!source) return;
    size_t end = 0;
    if (!cvl_dstring_has_metadata(source, &end)) return;
    char *header = cvl_dstring_metadata_value(source, "cvlheader");
    if (!header) return;
    std::string inserted = "\n\n" + std::string(header);
    // The value has no line end of its own: a line right after the block
    // would run on into it.
    if (!char_is_line_ending(source->text[end])) inserted += '\n';
    d_string_insert(source, end, inserted.c_str());
    free(header);
}

void cvl_append_footer_file(DString *source)
{
    if (!source) return;
    char *footer = cvl_dstring_metadata_value(source, "cvlfooter");
    if (!footer) return;
    d_string_append(source, "\n\n");
    d_string_append(source, footer);
    free(footer);
}

} // extern "C"
