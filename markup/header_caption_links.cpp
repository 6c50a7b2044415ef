// Links to headers and table captions, so that "[Header]" and "[Table]"
// resolve like references to a link definition.
#include <cstdlib>
#include <string>
#include <utility>

#include "markup/core/char_class.h"
#include "markup/definition_blocks.h"
#include "markup/definitions.h"
#include "markup/extensions.h"
#include "markup/header_label.h"
#include "markup/labels.h"

namespace
{

// The key of a header named by its own text, without the line end that
// closes it. A setext header has no opening mark: its key is its whole
// text, the quote markers on its later lines read as spaces. An ATX header
// is one line, read after its first token: its opening mark, or the item's
// marker first in a list item, where "# Title" is the key references find
// (the label leaves the item's marker out).
char *header_clean_form(const char *source, token *header)
{
    size_t end = header->start + header->len;
    if (end > header->start && char_is_line_ending(static_cast<unsigned char>(source[end - 1])))
        end--;
    if (header->type == TOKEN_BLOCK_SETEXT_1 || header->type == TOKEN_BLOCK_SETEXT_2)
        return cvl_covered_range_clean(source, header, header->start, end - header->start, true);
    const size_t start = header->child ? header->child->start + header->child->len : header->start;
    return cvl_range_clean(source, start, end > start ? end - start : 0, true);
}

// A link named by the label token, to "#" and the token's label. A header
// is named by the label it is written with, which leaves out the marker of
// a list item it opens.
void push_anchor_link(cvl_engine *engine, token *label)
{
    const char *source = engine->source->text;
    const bool header = cvl_header_level(label) > 0;
    char *anchor =
        header ? cvl_header_label(source, label, nullptr) : cvl_label_from_token(source, label);
    if (!anchor) return;
    std::string destination = "#" + std::string(anchor);
    cvl_link *link = cvl_link_create(source, label, destination.c_str(), nullptr, nullptr,
                                     CVL_LINK_HEADER_OR_CAPTION);
    if (link && header) {
        free(link->clean_form);
        link->clean_form = header_clean_form(source, label);
        std::swap(link->label_form, anchor);
    }
    free(anchor);
    if (link && !stack_push(engine->link_stack, link)) cvl_link_destroy(link);
}

} // namespace

void cvl_header_label_link(cvl_engine *engine, token *header)
{
    if (!engine || !engine->source || !header) return;
    token *manual = cvl_header_manual_label(header, engine->source->text);
    push_anchor_link(engine, manual ? manual : header);
}

void cvl_header_label_links(cvl_engine *engine)
{
    if (!engine || !engine->header_stack || (engine->extensions & EXT_NO_LABELS)) return;
    for (size_t i = 0; i < engine->header_stack->count; i++)
        cvl_header_label_link(engine, static_cast<token *>(engine->header_stack->items[i]));
}

void cvl_table_caption_link(cvl_engine *engine, token *table)
{
    if (!engine || !engine->source || !table) return;
    token *label = cvl_table_caption_label(engine->source->text, table);
    if (label) push_anchor_link(engine, label);
}

void cvl_table_caption_links(cvl_engine *engine)
{
    if (!engine || !engine->table_stack) return;
    for (size_t i = 0; i < engine->table_stack->count; i++)
        cvl_table_caption_link(engine, static_cast<token *>(engine->table_stack->items[i]));
}
