// One query evaluated against many filters.
#pragma once

#include "noteindex/bloom.h"
#include "noteindex/query.h"

#include <memory>
#include <vector>

struct nidx_prepared_words;

namespace nidx
{

// The query is lexed once, its words are normalised and hashed once per
// seed pair, and one parser serves every filter: a search over thousands of
// notes then costs little more than the bit tests.
class prepared_query
{
  public:
    prepared_query(const char *query, size_t len, bloom_config cfg);
    ~prepared_query();
    prepared_query(const prepared_query &) = delete;
    prepared_query &operator=(const prepared_query &) = delete;

    // 1 true, 0 false, -1 when memory ran out; an empty query is true, one
    // in which the scanner finds no token false.
    int match(const bloom_filter *filter);

  private:
    const char *query_;
    size_t len_;
    bloom_config cfg_;
    nidx_token *chain_ = nullptr;
    std::vector<int> types_; // the chain's token codes, which evaluation overwrites
    void *parser_ = nullptr;
    std::unique_ptr<nidx_prepared_words> words_;
};

} // namespace nidx
