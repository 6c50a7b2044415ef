/*
 * Implements the three keyed lookup tables of the writer state. The link table stores, for each
 * key, its own shallow copy of the link; the note table stores, for each key, its own small entry
 * pointing at the engine's note; the metadata table stores the engine's records directly. Entering
 * skips keys that are missing, empty or already taken, so the first record entered under a key
 * keeps it. Lookups on a NULL table give NULL or 0, and destruction frees the per-key records
 * before the table itself.
 */
#include "markup/writer_tables.hpp"

#include <cstdlib>

namespace
{

bool usable_key(const char *key)
{
    // NULL and "" are both refused as keys.
    return key && key[0] != '\0';
}

// Each accepted key gets a freshly made record. A link entered under two keys therefore yields two
// copies, and destroy frees each of them exactly once. When both keys are the same string, the
// second is found taken and no second record is made.
template <typename Table, typename Make>
void enter_keys(Table *table, const char *first_key, const char *second_key, Make make)
{
    for (const char *key : {first_key, second_key}) {
        if (!usable_key(key) || table->entries.contains(key)) continue;
        auto entry = make();
        // A failed allocation is passed to corvelle::writer_table_out_of_memory.
        if (!entry) corvelle::writer_table_out_of_memory();
        table->entries.add(key, entry);
    }
}

} // namespace

// A shallow copy: the strings and attributes stay shared with the engine's link, so only the
// record itself may be freed.
cvl_link *cvl_link_copy(const cvl_link *link)
{
    if (!link) return nullptr;
    cvl_link *copy = static_cast<cvl_link *>(calloc(1, sizeof *copy));
    if (!copy) return nullptr;
    copy->label = link->label;
    copy->label_form = link->label_form;
    copy->clean_form = link->clean_form;
    copy->url = link->url;
    copy->title = link->title;
    copy->attributes = link->attributes;
    return copy;
}

cvl_note_entry *cvl_note_entry_new(cvl_note *note)
{
    cvl_note_entry *entry = static_cast<cvl_note_entry *>(calloc(1, sizeof *entry));
    if (entry) entry->note = note;
    return entry;
}

cvl_link *cvl_link_table_find(const cvl_link_table *table, const char *key)
{
    return table ? table->entries.find(key) : nullptr;
}

size_t cvl_link_table_count(const cvl_link_table *table)
{
    return table ? table->entries.size() : 0;
}

cvl_link *cvl_link_table_at(const cvl_link_table *table, size_t index)
{
    return table ? table->entries.at(index) : nullptr;
}

cvl_note *cvl_note_table_find(const cvl_note_table *table, const char *key)
{
    if (!table) return nullptr;
    // An absent key gives a NULL entry, and then a NULL note.
    cvl_note_entry *entry = table->entries.find(key);
    return entry ? entry->note : nullptr;
}

size_t cvl_note_table_count(const cvl_note_table *table)
{
    return table ? table->entries.size() : 0;
}

cvl_note *cvl_note_table_at(const cvl_note_table *table, size_t index)
{
    if (!table) return nullptr;
    cvl_note_entry *entry = table->entries.at(index);
    return entry ? entry->note : nullptr;
}

cvl_meta *cvl_meta_table_find(const cvl_meta_table *table, const char *key)
{
    return table ? table->entries.find(key) : nullptr;
}

size_t cvl_meta_table_count(const cvl_meta_table *table)
{
    return table ? table->entries.size() : 0;
}

cvl_meta *cvl_meta_table_at(const cvl_meta_table *table, size_t index)
{
    return table ? table->entries.at(index) : nullptr;
}

namespace corvelle
{

void link_table_enter(cvl_link_table *table, cvl_link *link, const char *first_key,
                      const char *second_key)
{
    if (!table || !link) return;
    enter_keys(table, first_key, second_key, [link] { return cvl_link_copy(link); });
}

void note_table_enter(cvl_note_table *table, cvl_note *note, const char *first_key,
                      const char *second_key)
{
    if (!table || !note) return;
    enter_keys(table, first_key, second_key, [note] { return cvl_note_entry_new(note); });
}

void meta_table_enter(cvl_meta_table *table, cvl_meta *meta)
{
    // Only one key is possible. The engine's record is stored itself, not copied.
    if (!table || !meta || !usable_key(meta->key) || table->entries.contains(meta->key)) return;
    table->entries.add(meta->key, meta);
}

void link_table_destroy(cvl_link_table *table)
{
    if (!table) return;
    // Frees each per-key copy, but not the texts it shares with the engine's link.
    for (size_t i = 0; i < table->entries.size(); i++)
        free(table->entries.at(i));
    delete table;
}

void note_table_destroy(cvl_note_table *table)
{
    if (!table) return;
    for (size_t i = 0; i < table->entries.size(); i++)
        free(table->entries.at(i));
    delete table;
}

// The table holds no records of its own, so deleting it is all that is needed.
void meta_table_destroy(cvl_meta_table *table)
{
    delete table;
}

} // namespace corvelle
