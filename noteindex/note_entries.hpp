// The steps between note text and filter entries, over an entry sink, so
// that they can run against a filter or against an exact record of entries.
#pragma once

#include "noteindex/note_text.h"

#include <cstddef>

namespace nidx
{

// Where the entries of a note go: a bloom filter in the index.
class entry_sink
{
  public:
    virtual ~entry_sink() = default;
    virtual void add(const char *bytes, size_t len) = 0;
    virtual bool contains(const char *bytes, size_t len) const = 0;
    // Adds the prefixes of lengths 1 to len - 1, shortest first.
    virtual void add_prefixes(const char *bytes, size_t len)
    {
        for (size_t n = 1; n < len; n++)
            add(bytes, n);
    }
};

class filter_sink final : public entry_sink
{
  public:
    explicit filter_sink(bloom_filter *filter) : filter_(filter) {}
    void add(const char *bytes, size_t len) override { bloom_add(filter_, bytes, len); }
    bool contains(const char *bytes, size_t len) const override
    {
        return bloom_check(filter_, bytes, len);
    }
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
