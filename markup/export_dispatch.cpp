// The export entry: prepares the engine's definitions, makes the writer
// state, applies the metadata settings, links defined terms, and runs the
// writers of the format in their fixed order.
#include <cstdio>
#include <unordered_set>

#include "markup/definition_blocks.h"
#include "markup/export.h"
#include "markup/html.h"
#include "markup/html_vocabulary.hpp"
#include "markup/metadata_settings.h"

namespace
{

void prepare_definitions(cvl_engine *engine)
{
    stack *blocks = engine->definition_block_stack;
    // A header in a note's text is written only in its note list, and only
    // when the note is used: no link may count on finding it.
    const std::unordered_set<const token *> in_notes =
        corvelle_html::headers_in_definitions(blocks);
    for (size_t i = 0; blocks && i < blocks->count; i++)
        cvl_process_definition_block(engine, static_cast<token *>(blocks->items[i]));
    if (!(engine->extensions & EXT_NO_LABELS)) {
        stack *headers = engine->header_stack;
        for (size_t i = 0; headers && i < headers->count; i++) {
            token *header = static_cast<token *>(headers->items[i]);
            if (!in_notes.contains(header)) cvl_header_label_link(engine, header);
        }
    }
    stack *tables = engine->table_stack;
    for (size_t i = 0; tables && i < tables->count; i++)
        cvl_table_caption_link(engine, static_cast<token *>(tables->items[i]));
}

void write_html(DString *out, const char *source, token *root, cvl_writer_state *state,
                bool complete)
{
    if (complete) cvl_html_document_start(out, source, state);
    cvl_html_export_chain(out, source, root, state);
    cvl_html_note_lists(out, source, state);
    if (complete) cvl_html_document_end(out, source, state);
}

// Formats whose writers are not part of this build.
const char *missing_writer(uint16_t format)
{
    switch (format) {
    case OUT_LATEX:
        return "LaTeX";
    case OUT_BEAMER:
        return "Beamer";
    case OUT_MEMOIR:
        return "Memoir";
    case OUT_FODT:
        return "flat OpenDocument";
    case OUT_ODT:
        return "OpenDocument";
    case OUT_OPML:
        return "OPML";
    case OUT_ITMZ:
        return "mind map";
    default:
        return nullptr;
    }
}

} // namespace

extern "C" bool cvl_export_tree(DString *out, cvl_engine *engine, short format)
{
    if (!out || !engine || !engine->source) return false;
    const char *source = engine->source->text;
    prepare_definitions(engine);
    cvl_writer_state *state = cvl_writer_state_create(engine, format);
    if (!state) return false;
    cvl_apply_metadata_settings(engine, state);
    if (!(engine->extensions & EXT_COMPATIBILITY)) cvl_autolink_terms(engine);

    bool written = true;
    bool complete = state->extensions & EXT_COMPLETE;
    switch (state->format) {
    case OUT_HTML:
        write_html(out, source, engine->root, state, complete);
        break;
    case OUT_EPUB:
    case OUT_TEXTBUNDLE:
    case OUT_TEXTPACK:
        state->record_assets = 1;
        write_html(out, source, engine->root, state, true);
        break;
    default:
        // OUT_CVL and unknown formats have nothing to write, which is no
        // failure; a format whose writer is missing is.
        if (const char *name = missing_writer(state->format)) {
            fprintf(stderr, "No %s writer in this build: nothing exported.\n", name);
            written = false;
        }
        break;
    }

    if (engine->assets != state->assets) cvl_asset_table_destroy(engine->assets);
    engine->assets = state->assets;
    state->assets = nullptr;
    engine->label_seed = state->label_seed;
    cvl_writer_state_destroy(state);
    return written;
}
