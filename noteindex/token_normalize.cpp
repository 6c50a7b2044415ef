// One token to its filter entries: Unicode folding or ASCII lower-casing,
// stop words, stemming, then tags, CJK characters and prefixes, and the
// entries of the words a query reads in the token.
#include "noteindex/bloom_internal.hpp"
#include "noteindex/murmur3_prefixes.hpp"
#include "noteindex/note_entries.hpp"
#include "noteindex/query.h"
#include "noteindex/stopwords.h"
#include "noteindex/unicode_classes.hpp"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <utf8proc.h>

namespace
{

// Whether a byte of the token before len or the first NUL is one of test.
template <typename Test> bool any_byte(const char *token, size_t len, Test test)
{
    for (size_t i = 0; i < len && token[i]; i++)
        if (test(static_cast<unsigned char>(token[i]))) return true;
    return false;
}

bool has_non_ascii(const char *token, size_t len)
{
    return any_byte(token, len, [](unsigned char c) { return c >= 0x80; });
}

// An ASCII control character: the tokenizer keeps it inside a word, where
// the query scanner skips it and so reads the letters beside it apart.
bool is_control(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// Canonical decomposition, case folding and dropping of combining marks,
// with Unicode's stability guarantee.
constexpr utf8proc_option_t fold_options = static_cast<utf8proc_option_t>(
    UTF8PROC_STABLE | UTF8PROC_DECOMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK);
static_assert(fold_options == 0x2412);

char *copy_lowered_ascii(const char *token, size_t len)
{
    auto *out = static_cast<char *>(malloc(len + 1));
    if (!out) return nullptr;
    for (size_t i = 0; i < len; i++) {
        const char c = token[i];
        out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    out[len] = '\0';
    return out;
}

char *fold_case(const char *token, size_t len)
{
    if (has_non_ascii(token, len)) {
        utf8proc_uint8_t *mapped = nullptr;
        const utf8proc_ssize_t n =
            utf8proc_map(reinterpret_cast<const utf8proc_uint8_t *>(token),
                         static_cast<utf8proc_ssize_t>(len), &mapped, fold_options);
        if (n >= 0) return reinterpret_cast<char *>(mapped);
        // Malformed UTF-8 cannot be folded: index its bytes as they are, so
        // that the same bytes still find the same entry.
        free(mapped);
    }
    return copy_lowered_ascii(token, len);
}

bool ends_with_tag_suffix(const char *t)
{
    const size_t length = strlen(t), suffix = strlen(NIDX_TAG_SUFFIX);
    return length >= suffix && strcmp(t + length - suffix, NIDX_TAG_SUFFIX) == 0;
}

} // namespace

bool nidx::query_may_cut(const char *token, size_t len)
{
    return any_byte(token, len, [](unsigned char c) { return c >= 0x80 || is_control(c); });
}

extern "C" char *nidx_normalize_token(const char *token, size_t len, nidx_stemmer *stemmer,
                                      bloom_config cfg)
{
    if (!token) return nullptr;
    if (len == static_cast<size_t>(-1)) len = strlen(token);
    char *word = fold_case(token, len);
    if (!word) return nullptr;
    const size_t length = strlen(word);
    if (cfg.stop && nidx_stopword_length(word) == length) word[0] = '\0';
    if (stemmer && word[0]) {
        const int last = nidx_stem(stemmer, word, static_cast<int>(strlen(word)) - 1);
        word[last + 1] = '\0';
    }
    return word;
}

extern "C" int nidx_cjk_char_length(const char *text)
{
    if (!text || static_cast<unsigned char>(text[0]) < 0x80) return 0;
    const nidx::utf8_char c = nidx::decode_utf8(text);
    return c.length > 0 && nidx::is_cjk(c.code_point) ? c.length : 0;
}

extern "C" char *nidx_tag_string(const char *text, size_t len)
{
    if (!text) return nullptr;
    if (len == static_cast<size_t>(-1)) len = strlen(text);
    const size_t suffix = strlen(NIDX_TAG_SUFFIX);
    auto *out = static_cast<char *>(malloc(len + suffix + 1));
    if (!out) return nullptr;
    memcpy(out, text, len);
    memcpy(out + len, NIDX_TAG_SUFFIX, suffix + 1);
    return out;
}

// A tag is one entry: the whole tag, or only its first character when that
// is a CJK character.
std::string nidx::tag_entry(const char *tag)
{
    const int cjk = nidx_cjk_char_length(tag);
    return std::string(tag, cjk ? static_cast<size_t>(cjk) : strlen(tag)) + NIDX_TAG_SUFFIX;
}

namespace
{

// The entries of one token: its tag, or its leading CJK characters and the
// rest of the word with its prefixes.
void add_normalized_entries(nidx::entry_sink &sink, const char *token, size_t len,
                            nidx_stemmer *stemmer, bloom_config cfg)
{
    char *normalized = nidx_normalize_token(token, len, stemmer, cfg);
    if (!normalized) return;
    const char *t = normalized;

    if (cfg.tags && t[0] == '#') {
        const std::string entry = nidx::tag_entry(t + 1);
        sink.add(entry.data(), entry.size());
        free(normalized);
        return;
    }

    // A file tag is appended as a word ending in the tag suffix. Its word
    // entries hold the entry of the same tag written with "#" unless that
    // tag is stemmed or keeps only its first CJK character: add it then.
    if (cfg.tags && (stemmer || nidx_cjk_char_length(t) > 0) && ends_with_tag_suffix(t)) {
        const std::string tag = "#" + std::string(t, strlen(t) - strlen(NIDX_TAG_SUFFIX));
        char *as_tag = nidx_normalize_token(tag.data(), tag.size(), stemmer, cfg);
        if (as_tag && as_tag[0] == '#' && as_tag[1]) {
            const std::string entry = nidx::tag_entry(as_tag + 1);
            sink.add(entry.data(), entry.size());
        }
        free(as_tag);
    }

    for (int cjk; (cjk = nidx_cjk_char_length(t)) > 0; t += cjk)
        sink.add(t, static_cast<size_t>(cjk));

    const size_t rest = strlen(t);
    if (cfg.partial && rest > 0) sink.add_prefixes_once(t, rest);
    if (rest > 0) sink.add(t, rest);
    free(normalized);
}

// Whether the query scanner cuts the text where the tokenizer does not: at an
// ASCII control character, at a character from U+0080 up that is no letter,
// or at a CJK character after the leading ones, which a word has as entries
// of their own already.
bool query_cuts(const char *text)
{
    const char *p = text;
    for (int cjk; (cjk = nidx_cjk_char_length(p)) > 0;)
        p += cjk;
    while (*p) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            if (is_control(*p)) return true;
            p++;
            continue;
        }
        const nidx::utf8_char c = nidx::decode_utf8(p);
        if (c.length == 0 || !nidx::is_query_word_char(c.code_point)) return true;
        p += c.length;
    }
    return false;
}

// Whether the text starts with a CJK character and goes on after it. As a
// tag, its entry keeps that character alone, where a query reads the rest
// as words: "#日本x" as the tag "日" and the words "本" and "x".
bool more_after_cjk(const char *text)
{
    const int cjk = nidx_cjk_char_length(text);
    return cjk > 0 && text[cjk] != '\0';
}

// The text and, when they differ, its composed characters: a note stored
// decomposed holds "u" and a combining mark where a query typed composed
// holds "ü", and the query reads the two differently.
std::vector<std::string> query_forms(const std::string &text)
{
    std::vector<std::string> forms{text};
    utf8proc_uint8_t *composed =
        utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t *>(text.c_str()));
    if (composed && text != reinterpret_cast<const char *>(composed))
        forms.emplace_back(reinterpret_cast<const char *>(composed));
    free(composed);
    return forms;
}

// Whether the two texts fold to the same bytes.
bool fold_alike(const std::string &a, const std::string &b)
{
    char *folded_a = fold_case(a.c_str(), a.size());
    char *folded_b = fold_case(b.c_str(), b.size());
    const bool alike = folded_a && folded_b && strcmp(folded_a, folded_b) == 0;
    free(folded_a);
    free(folded_b);
    return alike;
}

} // namespace

// A query reads a character from U+0080 up that is no letter as a word of
// its own and the letters beside it as other words, so that a note holding
// "“Hello”" or "a—b" is found by its own text only when those words are
// entries too: add them as the query asks for them, the first of a tag as
// the tag.
void nidx::add_query_words(entry_sink &sink, const char *token, size_t len, nidx_stemmer *stemmer,
                           bloom_config cfg, bool split)
{
    const size_t skip = cfg.tags && token[0] == '#' ? 1 : 0;
    const std::string written(token + skip, strnlen(token, len) - skip);
    for (const std::string &text : query_forms(written)) {
        // A query may read a composed form whole and still ask for other
        // letters: "ᾳ" folds to "αι", "α" and a combining ypogegrammeni to "α".
        const bool folds_apart = text != written && !fold_alike(text, written);
        const bool cjk_tag_cut = skip > 0 && more_after_cjk(text.c_str());
        if (!split && !folds_apart && !cjk_tag_cut && !query_cuts(text.c_str())) continue;
        nidx_scan_state scan{text.c_str(), text.c_str(), text.c_str()};
        bool tag = skip > 0;
        for (int code;
             (code = nidx_query_scan(&scan, text.c_str() + text.size())) != NIDX_QUERY_END;) {
            if (code != NIDX_QUERY_WORD) continue; // a keyword is never asked for as a word
            const std::string word = (tag ? "#" : "") + std::string(scan.start, scan.cursor);
            tag = false;
            add_normalized_entries(sink, word.data(), word.size(), stemmer, cfg);
        }
    }
}

void nidx::add_token_entries(entry_sink &sink, const char *token, size_t len, nidx_stemmer *stemmer,
                             bloom_config cfg)
{
    if (!token) return;
    if (len == static_cast<size_t>(-1)) len = strlen(token);
    if (len == 0) return;
    add_normalized_entries(sink, token, len, stemmer, cfg);
    // Stemmed whole, the letters after leading CJK characters are stemmed in
    // their company; a query stems them alone: add that reading too.
    const bool stemmed_after_cjk = stemmer && nidx_cjk_char_length(token) > 0;
    if (query_may_cut(token, len))
        add_query_words(sink, token, len, stemmer, cfg, stemmed_after_cjk);
}

void nidx::hashing_sink::add(const char *bytes, size_t len)
{
    if (!bytes) return;
    if (len == static_cast<size_t>(-1)) len = strlen(bytes);
    if (len == 0) return;
    take(entry_hashes(seed1_, seed2_, bytes, len));
}

// Hashing each prefix afresh would make a long word cost the square of its
// length; the hashes of a prefix grow from those of the one before.
void nidx::hashing_sink::add_prefixes(const char *bytes, size_t len)
{
    murmur3_prefix_hasher first(bytes, static_cast<uint32_t>(seed1_));
    murmur3_prefix_hasher second(bytes, static_cast<uint32_t>(seed2_));
    for (size_t n = 1; n < len; n++)
        take(entry_hashes(first.hash(n), second.hash(n)));
}

extern "C" void nidx_add_token(bloom_filter *filter, const char *token, size_t len,
                               nidx_stemmer *stemmer, bloom_config cfg)
{
    if (!filter) return;
    nidx::filter_sink sink(filter);
    nidx::add_token_entries(sink, token, len, stemmer, cfg);
}
