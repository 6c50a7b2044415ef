// The word and tag tests of the query language.
#include "noteindex/query_words.hpp"

#include "noteindex/note_entries.hpp"
#include "noteindex/note_text.h"
#include "noteindex/query.h"

#include <cstdlib>
#include <cstring>

namespace
{

// A query word is normalised, and stemmed when the index stems, as an
// indexed token is: otherwise a stemmed index never finds the word.
std::string normalized(const char *word, size_t len, bloom_config cfg)
{
    nidx_stemmer stemmer{};
    char *text = nidx_normalize_token(word, strnlen(word, len), cfg.stem ? &stemmer : nullptr, cfg);
    std::string result = text ? text : "";
    free(text);
    return result;
}

bool all_present(const bloom_filter *filter, const std::vector<std::string> &entries)
{
    for (const std::string &entry : entries)
        if (!bloom_check(filter, entry.data(), entry.size())) return false;
    return true;
}

} // namespace

// The indexer makes each leading CJK character an entry by itself, then the rest.
std::vector<std::string> nidx::word_entries(const char *word, size_t len, bloom_config cfg)
{
    const std::string t = normalized(word, len, cfg);
    std::vector<std::string> entries;
    size_t at = 0;
    for (int cjk; (cjk = nidx_cjk_char_length(t.c_str() + at)) > 0; at += static_cast<size_t>(cjk))
        entries.emplace_back(t, at, static_cast<size_t>(cjk));
    if (at < t.size()) entries.emplace_back(t, at);
    return entries;
}

// The entry the indexer makes for "#" and the word, stemmed with its "#".
std::vector<std::string> nidx::tag_entries(const char *word, size_t len, bloom_config cfg)
{
    const std::string tag = "#" + std::string(word, strnlen(word, len));
    const std::string t = normalized(tag.c_str(), tag.size(), cfg);
    if (t.empty()) return {};
    return {nidx::tag_entry(t.c_str() + 1)};
}

extern "C" bool nidx_query_word_matches(const bloom_filter *filter, const char *word, size_t len,
                                        bloom_config cfg)
{
    if (!word || len == 0) return true;
    if (len == static_cast<size_t>(-1)) len = strlen(word);
    return all_present(filter, nidx::word_entries(word, len, cfg));
}

extern "C" bool nidx_query_tag_matches(const bloom_filter *filter, const char *word, size_t len,
                                       bloom_config cfg)
{
    if (!word) return true;
    if (!filter) return false;
    if (len == static_cast<size_t>(-1)) len = strlen(word);
    return all_present(filter, nidx::tag_entries(word, len, cfg));
}
