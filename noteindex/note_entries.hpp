// The steps between note text and filter entries, over an entry sink, so
// that they can run against a filter or against an exact record of entries.
#pragma once

#include "noteindex/bloom_internal.hpp"
#include "noteindex/note_text.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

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

// Hashes each entry under a pair of seeds and hands the hashes on.
class hashing_sink : public entry_sink
{
  public:
    hashing_sink(int32_t seed1, int32_t seed2) : seed1_(seed1), seed2_(seed2) {}
    void add(const char *bytes, size_t len) final;
    void add_prefixes(const char *bytes, size_t len) final;

  protected:
    virtual void take(const entry_hashes &hashes) = 0;

  private:
    int32_t seed1_, seed2_;
};

// Where the entries of a note go: a bloom filter in the index.
class filter_sink final : public hashing_sink
{
  public:
    explicit filter_sink(bloom_filter *filter)
        : hashing_sink(filter->seed1, filter->seed2), filter_(filter)
    {
    }

  private:
    void take(const entry_hashes &hashes) override { add_entry(filter_, hashes); }
    bloom_filter *filter_;
};

// The hashes of every entry in order: they do not depend on a filter's
// size, so one record fills a filter of every size tried.
class hash_record final : public hashing_sink
{
  public:
    using hashing_sink::hashing_sink;
    std::vector<entry_hashes> hashes;

  private:
    void take(const entry_hashes &h) override { hashes.push_back(h); }
};

// Whether a query may read the token otherwise than the tokenizer does: it
// holds a byte from 0x80 up or an ASCII control character (before len or
// the first NUL).
bool query_may_cut(const char *token, size_t len);

// The entry of a tag, from its normalised text after the "#".
std::string tag_entry(const char *tag);

// Adds the entries of one token (normalised first).
void add_token_entries(entry_sink &sink, const char *token, size_t len, nidx_stemmer *stemmer,
                       bloom_config cfg);

// Adds the entries of the words a query reads in a token or a run of words
// (in it as written and composed): always when split, where the tokenizer
// split the run, else only when the query cuts the token where the
// tokenizer does not or, composed, folds it to other letters.
void add_query_words(entry_sink &sink, const char *token, size_t len, nidx_stemmer *stemmer,
                     bloom_config cfg, bool split);

// Splits the text into words and tags and adds the entries of each.
void add_text_entries(entry_sink &sink, const char *text, size_t len, nidx_stemmer *stemmer,
                      bloom_config cfg);

} // namespace nidx
