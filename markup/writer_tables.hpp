// The writer tables' records, for the writer state that fills and frees them.
#pragma once

#include "markup/keyed_table.hpp"
#include "markup/writer_tables.h"

struct cvl_link_table {
    corvelle::keyed_table<cvl_link *> entries; // copies owned, their texts shared
};

struct cvl_note_table {
    corvelle::keyed_table<cvl_note_entry *> entries; // entries owned, notes borrowed
};

struct cvl_meta_table {
    corvelle::keyed_table<cvl_meta *> entries; // borrowed from the engine
};

namespace corvelle
{

// Enter the record under each key that is present, non-empty and not yet
// taken. Keys are read in the order given.
void link_table_enter(cvl_link_table *table, cvl_link *link, const char *first_key,
                      const char *second_key);
void note_table_enter(cvl_note_table *table, cvl_note *note, const char *first_key,
                      const char *second_key);
void meta_table_enter(cvl_meta_table *table, cvl_meta *meta);

// Free the tables with their own records, never what those point at.
void link_table_destroy(cvl_link_table *table);
void note_table_destroy(cvl_note_table *table);
void meta_table_destroy(cvl_meta_table *table);

} // namespace corvelle
