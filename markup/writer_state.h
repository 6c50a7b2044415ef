/* The writer state: the scratch record that every writer of every format
 * shares during one export. It holds the lookup tables of the document's
 * definitions, the notes in order of first use, the settings that metadata
 * may change, the random seeds, and the counters with which the writers keep
 * their output well formed.
 *
 * The tables are filled from the engine's stacks when the state is created;
 * later changes to those stacks are not seen. Definitions stay with the
 * engine; notes made inline during the export die with the state. */
#ifndef JW_MARKUP_WRITER_STATE_H
#define JW_MARKUP_WRITER_STATE_H

#include <stdint.h>

#include "markup/asset.h"
#include "markup/core/d_string.h"
#include "markup/core/stack.h"
#include "markup/engine.h"
#include "markup/output_formats.h"
#include "markup/writer_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

struct cvl_random_ids;
struct cvl_header_label_counts;
struct cvl_reference_keys;

typedef struct cvl_writer_state {
    cvl_link_table *links;    /* reference links, header and caption labels */
    cvl_meta_table *meta;     /* metadata entries by key */
    unsigned long extensions; /* EXT_* bits; metadata may add EXT_COMPLETE */
    uint16_t format;          /* enum cvl_output_format */
    uint16_t newline_run;     /* line ends at the end of the output so far */
    uint16_t tight;           /* 1 inside a tight list item or a definition */
    uint16_t end_para;        /* 0: the next paragraph end writes no closing tag */
    uint16_t skip_count;      /* following siblings a writer must skip */
    int16_t note_paras_left;  /* paragraphs of the current note still to come; -1 none */

    stack *footnotes_used;   /* cvl_note, in order of first use (borrowed) */
    stack *footnotes_inline; /* cvl_note made during this export (owned) */
    cvl_note_table *footnotes_by_key;
    uint16_t footnote_current; /* number of the footnote being written, 0 none */
    uint32_t footnote_seed;    /* base of random footnote identifiers */
    uint32_t label_seed;       /* base of random header labels */
    uint32_t label_count;      /* random header labels handed out */
    /* The random labels and anchors drawn, so that none is given twice
     * (owned; NULL without EXT_RANDOM_FOOT and EXT_RANDOM_LABELS). */
    struct cvl_random_ids *random_ids;

    stack *citations_used;
    stack *citations_inline;
    cvl_note_table *citations_by_key;
    uint16_t citation_current;
    char *bibliography; /* value of "bibtex" (owned); NULL when none */

    stack *glossary_used;
    stack *glossary_inline;
    cvl_note_table *glossary_by_key;
    uint16_t glossary_current;

    stack *abbreviations_used;
    stack *abbreviations_inline;
    cvl_note_table *abbreviations_by_key; /* by the abbreviation as written */

    uint16_t language;          /* enum cvl_language */
    uint16_t quotes_language;   /* enum cvl_quotes_language */
    uint16_t base_header_level; /* level given to a level-1 header */

    stack *headers;               /* header blocks, document order (the engine's) */
    stack *outline;               /* open outline entries, frames and sections */
    uint16_t outline_tag_closed;  /* OPML: 0 while an outline tag's attributes are open */
    uint16_t depth;               /* writers' recursion depth; they stop at 1000 */
    uint16_t in_head_rows;        /* 1 while a table's header rows are written */
    uint16_t table_columns;       /* columns of the table being written */
    uint16_t table_column;        /* column of the cell being written, from 0 */
    DString *column_aligns;       /* one letter per column, any count */
    uint16_t odf_paragraph_style; /* OpenDocument paragraph style */
    cvl_asset_table *assets;      /* resources the export refers to */
    uint16_t record_assets;       /* 1: writers store every target */
    stack *critic_changes;        /* CriticMarkup pairs written (the engine's) */
    /* Each header's random-label count, worked out on first use (owned). */
    struct cvl_header_label_counts *header_label_counts;
    stack *definition_blocks; /* definition blocks, notes' text among them (the engine's) */
    /* The outermost link being written: the glossary terms in its text are
     * text already, so the links inside it need not look again. NULL none. */
    const token *untagged_link;
    /* 1 while a table of contents entry writes its header's text a second
     * time: what it writes there carries no id, which the header has. */
    uint16_t in_toc_entry;
    /* Where long note references find their keys, made on first use (owned). */
    struct cvl_reference_keys *reference_keys;
} cvl_writer_state;

/* A state for one export of engine's last parse in the format: the tables
 * are filled from the engine's link, note and metadata stacks (the earliest
 * definition wins a key). Draws from rand only for EXT_RANDOM_FOOT and
 * EXT_RANDOM_LABELS. NULL when memory runs out. */
cvl_writer_state *cvl_writer_state_create(cvl_engine *engine, short format);
/* Frees the tables, the used lists, the inline notes and the bibliography.
 * The engine's definitions, headers, CriticMarkup list and the asset table
 * stay untouched. */
void cvl_writer_state_destroy(cvl_writer_state *state);

/* Appends line ends until the output ends in `lines` of them. */
void cvl_writer_pad(DString *out, short lines, cvl_writer_state *state);

/* Enter a definition under its keys unless they are taken: links, footnotes,
 * citations and glossary entries by clean_form, then label_form;
 * abbreviations by label_form (the abbreviation as written); metadata by
 * key. */
void cvl_writer_add_link(cvl_writer_state *state, cvl_link *link);
void cvl_writer_add_footnote(cvl_writer_state *state, cvl_note *note);
void cvl_writer_add_citation(cvl_writer_state *state, cvl_note *note);
void cvl_writer_add_glossary(cvl_writer_state *state, cvl_note *note);
void cvl_writer_add_abbreviation(cvl_writer_state *state, cvl_note *note);
void cvl_writer_add_metadata(cvl_writer_state *state, cvl_meta *meta);

#ifdef __cplusplus
}
#endif

#endif
