// Evaluating a query against one filter, and the word and tag tests.
#include "noteindex/note_text.h"
#include "noteindex/query.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// A query word is normalised like an indexed token, but never stemmed.
struct normalized_word {
    char *text;

    normalized_word(const char *word, size_t len, bloom_config cfg)
        : text(nidx_normalize_token(word, strnlen(word, len), nullptr, cfg))
    {
    }
    ~normalized_word() { free(text); }
    normalized_word(const normalized_word &) = delete;
    normalized_word &operator=(const normalized_word &) = delete;
};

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
    const normalized_word t(word, len, cfg);
    return !t.text || !t.text[0] || entries_present(filter, t.text);
}

extern "C" bool nidx_query_tag_matches(const bloom_filter *filter, const char *word, size_t len,
                                       bloom_config cfg)
{
    if (!word) return true;
    if (len == static_cast<size_t>(-1)) len = strlen(word);
    const std::string tag = std::string(word, strnlen(word, len)) + NIDX_TAG_SUFFIX;
    const normalized_word normalized(tag.c_str(), tag.size(), cfg);
    const std::string t = normalized.text ? normalized.text : "";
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
