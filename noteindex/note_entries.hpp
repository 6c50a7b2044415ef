// The steps between note text and filter entries, over an entry sink, so
// that they can run against a filter or against an exact record of entries.
#pragma once

#include "noteindex/note_text.h"

#include <cstddef>
#include <string>
#include <unordered_set>

namespace nidx
{

// Where the entries of a note go: a bloom filter in the index.
class entry_sink
{
  public:
    virtual ~entry_sink() = default;
    virtual void add(const char *bytes, size_t len) = 0;
    // Adds the prefixes of lengths 1 to len - 1, shortest first.
    virtual void add_prefixes(const char *bytes, size_t len)
    {
        for (size_t n = 1; n < len; n++)
            add(bytes, n);
    }

    // Adds the prefixes of a word the first time it comes. Asking the filter
    // instead would skip them for a word it reports by chance, and a prefix
    // search would then miss the note.
    void add_prefixes_once(const char *bytes, size_t len)
    {
        if (prefixed_.emplace(bytes, len).second) add_prefixes(bytes, len);
    }

  private:
    std::unordered_set<std::string> prefixed_;
};

class filter_sink final : public entry_sink
{
  public:
    explicit filter_sink(bloom_filter *filter) : filter_(filter) {}
    void add(const char *bytes, size_t len) override { bloom_add(filter_, bytes, len); }
    void add_prefixes(const char *bytes, size_t len) override;

  private:
    bloom_filter *filter_;
};

// Adds the entries of one token (normalised first).
void add_token_entries(entry_sink &sink, const char *token, size_t len, nidx_stemmer *stemmer,
                       bloom_config cfg);

// Splits the text into words and tags and adds the entries of each.
void add_text_entries(entry_sink &sink, const char *text, size_t len, nidx_stemmer *stemmer,
                      bloom_config cfg);

} // namespace nidx
