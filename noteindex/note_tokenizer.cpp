// Splitting a note into words and tags and building its filter, grown until
// the false-positive estimate is within the configured bound.
#include "noteindex/note_entries.hpp"

#include "markup/core/char_class.h"

#include <cstring>
#include <memory>
#include <string>

#include <strings.h>

namespace
{

bool is_separator(unsigned char c)
{
    return char_is_whitespace_line_ending_or_punctuation(c);
}

// A word byte, or a hyphen that an ASCII letter follows.
bool continues_word(const char *p)
{
    const auto c = static_cast<unsigned char>(p[0]);
    if (c == '-') return char_is_alpha(static_cast<unsigned char>(p[1]));
    return !is_separator(c);
}

size_t word_length(const char *p)
{
    size_t n = 0;
    while (continues_word(p + n))
        n++;
    return n;
}

// The words from p that hyphens join, which a query reads as one word, and
// whether the word rule splits them: at a hyphen before a byte from 0x80 up.
struct joined_words {
    size_t length;
    bool split;
};

joined_words joined_at(const char *p)
{
    joined_words run{0, false};
    for (size_t n = 0; p[n] == '-' || !is_separator(static_cast<unsigned char>(p[n])); n++) {
        if (p[n] != '-')
            run.length = n + 1;
        else if (static_cast<unsigned char>(p[n + 1]) >= 0x80)
            run.split = true;
    }
    return run;
}

bool is_blank(char c)
{
    return char_is_whitespace_or_line_ending(static_cast<unsigned char>(c));
}

// Whether the word ends in the suffix of the file tags appended to a note.
bool is_file_tag(const char *word, size_t len)
{
    const size_t suffix = strlen(NIDX_TAG_SUFFIX);
    return len >= suffix && strncasecmp(word + len - suffix, NIDX_TAG_SUFFIX, suffix) == 0;
}

struct tokenizer {
    nidx::entry_sink &sink;
    nidx_stemmer *stemmer;
    bloom_config cfg;
    const char *joined_end = nullptr;
    const char *tag_start = nullptr;

    void add(const char *token, size_t len)
    {
        nidx::add_token_entries(sink, token, len, stemmer, cfg);
    }

    // A query reads "кто-то" or "vis-à-vis" as one word, where a hyphen
    // before a non-ASCII character ends a word here: add that reading of
    // the run too, as a tag after its "#".
    void add_joined(const char *from, const char *word)
    {
        if (word < joined_end) return; // inside a run already read
        const joined_words run = joined_at(word);
        joined_end = word + run.length;
        if (run.split)
            nidx::add_query_words(sink, from, static_cast<size_t>(joined_end - from), stemmer, cfg,
                                  true);
    }

    // A file tag is appended as a blank, the tag and the suffix. A query asks
    // for it as "#" and the tag as the query reads it: "#to_do" as the tag
    // "to" and the word "do", "#Important Stuff" as the tag "important" and
    // the word "stuff". The tag may hold blanks, and so may the path before
    // the first tag: it may start at any blank-delimited piece back to the
    // file tag before it or the line start. Read each such piece as a tag
    // written in the text and, when the tag may start before its last
    // piece, that piece as words; the pieces between are words of the note
    // already. A one-word tag that the word rule and a query both keep whole
    // has its entry in the word's own.
    void add_file_tag(const char *word, size_t len)
    {
        if (!cfg.tags || !is_file_tag(word, len)) return;
        const char *const from = tag_start;
        const char *const end = word + len - strlen(NIDX_TAG_SUFFIX);
        tag_start = word + len;
        const char *last = end;
        while (last > from && !is_blank(last[-1]))
            last--;
        bool earlier = false;
        for (const char *p = from; p < last; p++) {
            if (is_blank(*p) || (p > from && !is_blank(p[-1]))) continue;
            const char *piece_end = p;
            while (!is_blank(*piece_end))
                piece_end++;
            add_copy("#" + std::string(p, piece_end));
            earlier = true;
        }
        if (last < word || nidx::query_may_cut(word, static_cast<size_t>(end - word)))
            add_copy("#" + std::string(last, end));
        if (earlier) add_copy(std::string(last, end));
    }

    // The entries of a text read on its own, where a word ends with the text.
    void add_copy(const std::string &text)
    {
        tokenizer{sink, stemmer, cfg}.run(text.c_str(), text.size());
    }

    void run(const char *text, size_t len)
    {
        const char *end = text + len;
        const char *r = text;
        tag_start = text;
        while (r < end && *r) {
            // Separators; with tags on, a "#" starts a tag when word bytes follow.
            while (r < end && *r && is_separator(static_cast<unsigned char>(*r))) {
                if (cfg.tags && *r == '#') {
                    const size_t n = word_length(r + 1);
                    if (n > 0) {
                        add(r, n + 1);
                        add_joined(r, r + 1);
                        r += n + 1;
                        continue;
                    }
                }
                if (char_is_line_ending(static_cast<unsigned char>(*r))) tag_start = r + 1;
                r++;
            }
            if (r >= end || !*r) break;
            const size_t n = word_length(r);
            if (n > 0) {
                add(r, n);
                add_joined(r, r);
                add_file_tag(r, n);
            }
            r += n ? n : 1;
        }
    }
};

struct stemmer_deleter {
    void operator()(nidx_stemmer *s) const { nidx_stemmer_free(s); }
};

} // namespace

void nidx::add_text_entries(entry_sink &sink, const char *text, size_t len, nidx_stemmer *stemmer,
                            bloom_config cfg)
{
    if (!text) return;
    if (len == static_cast<size_t>(-1)) len = strlen(text);
    tokenizer{sink, stemmer, cfg}.run(text, len);
}

extern "C" bloom_filter *bloom_from_text(const char *text, size_t len, bloom_config cfg)
{
    if (!text) return nullptr;
    if (len == static_cast<size_t>(-1)) len = strlen(text);
    std::unique_ptr<nidx_stemmer, stemmer_deleter> stemmer(cfg.stem ? nidx_stemmer_new() : nullptr);

    // Tokenized once: a note that outgrows several sizes used to be split,
    // folded and stemmed again for each of them.
    nidx::hash_record entries(NIDX_SEED1, NIDX_SEED2);
    nidx::add_text_entries(entries, text, len, stemmer.get(), cfg);
    for (uint64_t size = cfg.m;; size *= 2) {
        bloom_filter *filter = bloom_new(size, cfg.k, true, NIDX_SEED1, NIDX_SEED2);
        if (!filter) return nullptr;
        for (const nidx::entry_hashes &hashes : entries.hashes)
            nidx::add_entry(filter, hashes);
        // With no hashes the estimate is 1 at every size: growing cannot help.
        const bool too_full = cfg.error != 0 && cfg.k > 0 &&
                              static_cast<double>(bloom_false_positive_rate(filter)) > cfg.error;
        if (!too_full) return filter;
        bloom_free(filter);
    }
}

extern "C" bloom_filter *bloom_from_file(const char *path, const char *extra_text, bloom_config cfg)
{
    DString *text = nidx_read_text_file(path);
    if (!text) return nullptr;
    // The tokenizer stops at the first NUL: the file's text ends there, so
    // that the extra text (the note's file tags) is still indexed after it.
    d_string_erase(text, strnlen(text->text, text->length), static_cast<size_t>(-1));
    d_string_append(text, "\n");
    if (extra_text && extra_text[0]) d_string_append(text, extra_text);
    bloom_filter *filter = bloom_from_text(text->text, text->length, cfg);
    d_string_free(text, true);
    return filter;
}
