// Header labels: manual, random or from the header's text.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "markup/header_label.h"
#include "markup/labels.h"
#include "markup/line_indent.hpp"
#include "markup/random_ids.hpp"
#include "markup/text_copy.hpp"

namespace
{

// The label of the header's own text, from its first token: a header that
// opens a list item, or a quote inside one, starts at the item's marker, and
// one indented by a no-break space before a tab at that space; neither is
// its text, so "1. # Intro" is named as "# Intro" is.
char *text_label(const char *source, token *header)
{
    const token *text = corvelle::block_first_line(header);
    const size_t from = text ? text->start : header->start;
    const size_t end = header->start + header->len;
    return cvl_label_from_text(corvelle::without_nul({source + from, end - from}).c_str());
}

} // namespace

extern "C" char *cvl_header_label(const char *source, token *header, cvl_writer_state *state)
{
    if (!source || !header) return nullptr;
    // Without labels the header writes its bracket as it stands, so asking
    // for the label then must not retype it.
    bool no_labels = state && (state->extensions & EXT_NO_LABELS);
    if (token *manual = no_labels ? cvl_header_find_manual_label(header, source)
                                  : cvl_header_manual_label(header, source))
        return cvl_label_from_token(source, manual);
    if (state && (state->extensions & EXT_RANDOM_LABELS)) {
        cvl_random_id_list *drawn = state->random_ids ? &state->random_ids->labels : nullptr;
        const int id = corvelle::random_id(drawn, state->label_count, state->label_seed);
        state->label_count++;
        // At most five digits.
        char label[12];
        snprintf(label, sizeof label, "%d", id);
        return strdup(label);
    }
    return text_label(source, header);
}
