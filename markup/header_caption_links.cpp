// Links to headers and table captions, so that "[Header]" and "[Table]"
// resolve like references to a link definition.
#include <cstdlib>
#include <string>

#include "markup/definition_blocks.h"
#include "markup/definitions.h"
#include "markup/extensions.h"
#include "markup/labels.h"

namespace
{

// A link named by the label token, to "#" and the token's label.
void push_anchor_link(cvl_engine *engine, token *label)
{
    const char *source = engine->source->text;
    char *anchor = cvl_label_from_token(source, label);
    if (!anchor) return;
    std::string destination = "#" + std::string(anchor);
    free(anchor);
    cvl_link *link = cvl_link_create(source, label, destination.c_str(), nullptr, nullptr,
                                     CVL_LINK_HEADER_OR_CAPTION);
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
