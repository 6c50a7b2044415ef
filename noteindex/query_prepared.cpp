// Evaluating a query against filters, with its words prepared once.
#include "noteindex/query_prepared.hpp"

#include "noteindex/bloom_internal.hpp"
#include "noteindex/query_evaluation.h"
#include "noteindex/query_words.hpp"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace
{

// One entry with its hashes under the last seed pair it was tested with.
struct hashed_entry {
    std::string bytes;
    int32_t seed1 = 0, seed2 = 0;
    std::optional<nidx::entry_hashes> hashes;

    const nidx::entry_hashes &under(int32_t s1, int32_t s2)
    {
        if (!hashes || s1 != seed1 || s2 != seed2) {
            hashes.emplace(s1, s2, bytes.data(), bytes.size());
            seed1 = s1;
            seed2 = s2;
        }
        return *hashes;
    }
};

using hashed_reading = std::vector<hashed_entry>;

bool all_present(const bloom_filter *filter, hashed_reading &entries)
{
    for (hashed_entry &entry : entries)
        if (!nidx::has_entry(filter, entry.under(filter->seed1, filter->seed2))) return false;
    return true;
}

} // namespace

// The readings of each word token, in its word and its tag meaning, made on
// first use. Filters of one index share their seeds, so the hashes are
// normally computed once.
struct nidx_prepared_words {
    const char *query;
    bloom_config cfg;
    std::unordered_map<const nidx_token *, std::vector<hashed_reading>> words, tags;

    std::vector<hashed_reading> &readings(const nidx_token *w, bool tag)
    {
        auto &table = tag ? tags : words;
        auto found = table.find(w);
        if (found != table.end()) return found->second;
        const char *text = query + w->start;
        std::vector<hashed_reading> made;
        for (nidx::entry_list &entries :
             tag ? nidx::tag_readings(text, w->len, cfg) : nidx::word_readings(text, w->len, cfg)) {
            hashed_reading &reading = made.emplace_back();
            for (std::string &bytes : entries)
                reading.push_back(hashed_entry{std::move(bytes), 0, 0, std::nullopt});
        }
        return table.emplace(w, std::move(made)).first->second;
    }
};

extern "C" bool nidx_prepared_word_value(nidx_prepared_words *words, const bloom_filter *filter,
                                         const nidx_token *word, bool tag)
{
    for (hashed_reading &reading : words->readings(word, tag))
        if (all_present(filter, reading)) return true;
    return false;
}

nidx::prepared_query::prepared_query(const char *query, size_t len, bloom_config cfg)
    : query_(query), len_(len), cfg_(cfg)
{
    if (len_ == 0) return;
    chain_ = nidx_query_lex(query, len);
    if (!chain_) return;
    for (nidx_token *t = chain_->next; t; t = t->next)
        types_.push_back(t->type);
    parser_ = nidx_query_parser_new(malloc);
    words_.reset(new nidx_prepared_words{query, cfg, {}, {}});
}

nidx::prepared_query::~prepared_query()
{
    nidx_query_parser_free(parser_, free);
    nidx_token_chain_free(chain_);
}

int nidx::prepared_query::match(const bloom_filter *filter)
{
    if (len_ == 0) return 1;
    if (!chain_) return -1;
    if (types_.empty()) return 0;
    if (!parser_) return -1;

    nidx_query_context context{filter, query_, false, cfg_};
    nidx_query_evaluation evaluation{&context, words_.get()};
    // The parser is back in its first state after every end of input.
    size_t i = 0;
    for (nidx_token *t = chain_->next; t; t = t->next)
        t->type = types_[i++];
    for (nidx_token *t = chain_->next; t; t = t->next)
        nidx_query_evaluate(parser_, t->type, t, &evaluation);
    nidx_query_evaluate(parser_, NIDX_QUERY_END, nullptr, &evaluation);
    return context.result ? 1 : 0;
}

extern "C" int nidx_query_match(const bloom_filter *filter, const char *query, size_t len,
                                bloom_config cfg)
{
    if (!filter || !query) return -1;
    if (len == 0) return 1;
    if (len == static_cast<size_t>(-1)) len = strlen(query);
    if (len == 0) return 0; // no token to find
    return nidx::prepared_query(query, len, cfg).match(filter);
}
