// The word and tag tests of the query language.
#include "noteindex/query_words.hpp"

#include "noteindex/note_entries.hpp"
#include "noteindex/note_text.h"
#include "noteindex/query.h"

#include <cstdlib>
#include <cstring>

namespace
{

// A query word is normalised as an indexed token is, stemmed or not.
std::string normalized(const char *word, size_t len, bloom_config cfg, bool stem)
{
    nidx_stemmer stemmer{};
    char *text = nidx_normalize_token(word, strnlen(word, len), stem ? &stemmer : nullptr, cfg);
    std::string result = text ? text : "";
    free(text);
    return result;
}

// The indexer makes each leading CJK character an entry by itself, then the rest.
nidx::entry_list word_entries(const char *word, size_t len, bloom_config cfg, bool stem)
{
    const std::string t = normalized(word, len, cfg, stem);
    nidx::entry_list entries;
    size_t at = 0;
    for (int cjk; (cjk = nidx_cjk_char_length(t.c_str() + at)) > 0; at += static_cast<size_t>(cjk))
        entries.emplace_back(t, at, static_cast<size_t>(cjk));
    if (at < t.size()) entries.emplace_back(t, at);
    return entries;
}

// The entry the indexer makes for "#" and the word, normalised with its "#".
nidx::entry_list tag_entries(const char *word, size_t len, bloom_config cfg, bool stem)
{
    const std::string tag = "#" + std::string(word, strnlen(word, len));
    const std::string t = normalized(tag.c_str(), tag.size(), cfg, stem);
    if (t.empty()) return {};
    return {nidx::tag_entry(t.c_str() + 1)};
}

// A stemmed index holds stems, and stems do not stem to themselves:
// "employment" is stored as "employ", which stems on to "emploi". So the
// word is read as written, which finds a stored stem or its start, and
// stemmed, which finds another form of a stored word.
std::vector<nidx::entry_list> readings(nidx::entry_list (*entries)(const char *, size_t,
                                                                   bloom_config, bool),
                                       const char *word, size_t len, bloom_config cfg)
{
    std::vector<nidx::entry_list> out{entries(word, len, cfg, false)};
    if (cfg.stem) {
        nidx::entry_list stemmed = entries(word, len, cfg, true);
        if (stemmed != out.front()) out.push_back(std::move(stemmed));
    }
    return out;
}

bool all_present(const bloom_filter *filter, const nidx::entry_list &entries)
{
    for (const std::string &entry : entries)
        if (!bloom_check(filter, entry.data(), entry.size())) return false;
    return true;
}

bool present(const bloom_filter *filter, const std::vector<nidx::entry_list> &readings)
{
    for (const nidx::entry_list &entries : readings)
        if (all_present(filter, entries)) return true;
    return false;
}

} // namespace

std::vector<nidx::entry_list> nidx::word_readings(const char *word, size_t len, bloom_config cfg)
{
    return readings(word_entries, word, len, cfg);
}

std::vector<nidx::entry_list> nidx::tag_readings(const char *word, size_t len, bloom_config cfg)
{
    return readings(tag_entries, word, len, cfg);
}

extern "C" bool nidx_query_word_matches(const bloom_filter *filter, const char *word, size_t len,
                                        bloom_config cfg)
{
    if (!word || len == 0) return true;
    if (len == static_cast<size_t>(-1)) len = strlen(word);
    return present(filter, nidx::word_readings(word, len, cfg));
}

extern "C" bool nidx_query_tag_matches(const bloom_filter *filter, const char *word, size_t len,
                                       bloom_config cfg)
{
    if (!word) return true;
    if (!filter) return false;
    if (len == static_cast<size_t>(-1)) len = strlen(word);
    return present(filter, nidx::tag_readings(word, len, cfg));
}
