// Evaluating a query against one filter, and the word and tag tests.
#include "noteindex/note_text.h"
#include "noteindex/query.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// A query word is normalised like an indexed token, but never stemmed.
std::string normalize_query_word(const std::string &word, bloom_config cfg)
{
    char *normalized = nidx_normalize_token(word.c_str(), word.size(), nullptr, cfg);
    std::string out = normalized ? normalized : "";
    free(normalized);
    return out;
}

// Tests the entries the indexer makes of a normalised word: each leading CJK
// character by itself, then the rest.
bool entries_present(const bloom_filter *filter, const char *t)
{
    for (int cjk; (cjk = nidx_cjk_char_length(t)) > 0; t += cjk)
        if (!bloom_check(filter, t, static_cast<size_t>(cjk))) return false;
    const size_t rest = strlen(t);
    return rest == 0 || bloom_check(filter, t, rest);
}

} // namespace

extern "C" bool nidx_query_word_matches(const bloom_filter *filter, const char *word, size_t len,
                                        bloom_config cfg)
{
    if (!word || len == 0) return true;
    if (len == static_cast<size_t>(-1)) len = strlen(word);
    const std::string t = normalize_query_word(std::string(word, strnlen(word, len)), cfg);
    return t.empty() || entries_present(filter, t.c_str());
}

extern "C" bool nidx_query_tag_matches(const bloom_filter *filter, const char *word, size_t len,
                                       bloom_config cfg)
{
    if (!word) return true;
    if (len == static_cast<size_t>(-1)) len = strlen(word);
    const std::string t =
        normalize_query_word(std::string(word, strnlen(word, len)) + NIDX_TAG_SUFFIX, cfg);
    // A tag whose first character is CJK is indexed by that character alone.
    const int cjk = nidx_cjk_char_length(t.c_str());
    if (cjk > 0) {
        const std::string entry = t.substr(0, static_cast<size_t>(cjk)) + NIDX_TAG_SUFFIX;
        return bloom_check(filter, entry.data(), entry.size());
    }
    return bloom_check(filter, t.data(), t.size());
}

extern "C" int nidx_query_match(const bloom_filter *filter, const char *query, size_t len,
                                bloom_config cfg)
{
    if (!filter || !query) return -1;
    if (len == 0) return 1;
    if (len == static_cast<size_t>(-1)) len = strlen(query);

    nidx_token *chain = nidx_query_lex(query, len);
    if (!chain) return -1;
    if (!chain->next) {
        nidx_token_chain_free(chain);
        return 0;
    }
    void *parser = nidx_query_parser_new(malloc);
    if (!parser) {
        nidx_token_chain_free(chain);
        return -1;
    }
    nidx_query_context context{filter, query, false, cfg};
    for (nidx_token *t = chain->next; t; t = t->next)
        nidx_query_parse(parser, t->type, t, &context);
    nidx_query_parse(parser, NIDX_QUERY_END, nullptr, &context);

    nidx_query_parser_free(parser, free);
    nidx_token_chain_free(chain);
    return context.result ? 1 : 0;
}
