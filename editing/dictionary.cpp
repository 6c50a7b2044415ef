#include "editing/completion.h"

#include "editing/combining_marks.hpp"
#include "editing/word_character.hpp"
#include "editing/word_scanners.h"
#include "markup/core/char_class.h"
#include "markup/core/cjk_blocks.hpp"
#include "markup/core/utf8_decode.hpp"

#include <string>

namespace
{

void insert(vx_tst_node **tree, const char *bytes, size_t length, void *payload)
{
    std::string word(bytes, length);
    vx_tst_insert(tree, word.c_str(), payload);
}

} // namespace

extern "C" void vx_dictionary_add_word(vx_tst_node **tree, const char *word, void *payload)
{
    if (!tree || !word) return;
    vx_tst_insert(tree, word, payload);
}

extern "C" void vx_dictionary_add_lines(vx_tst_node **tree, const char *text, void *payload)
{
    if (!tree || !text) return;
    const char *p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            p++;
        const char *end = p;
        while (*end && *end != '\n' && *end != '\r')
            end++;
        if (end > p) insert(tree, p, static_cast<size_t>(end - p), payload);
        p = end;
    }
}

namespace
{
// A character that carries a word on: a word character, bar CJK characters,
// each of which is a word of its own ("iPhoneを" is two words).
bool continues_word(uint32_t cp)
{
    return vexlo::is_word_character(cp) && !corvelle::is_cjk(cp);
}

// The word at p: a run of word characters, which combining marks after it
// continue (an accent written apart, a vowel sign). It is read one character
// at a time, never past its end, so that text where letters and CJK
// characters alternate is not scanned again for each word.
size_t word_length(const char *p)
{
    size_t length = 0;
    for (;;) {
        const corvelle::decoded_char c = corvelle::utf8_decode(p + length);
        if (c.length > 0 && continues_word(c.code_point)) {
            length += c.length;
            continue;
        }
        const size_t marks = length > 0 ? vexlo::combining_marks(p + length) : 0;
        if (marks == 0) return length;
        length += marks;
    }
}
} // namespace

extern "C" void vx_dictionary_harvest(vx_tst_node **tree, const char *text, void *payload)
{
    if (!tree || !text) return;
    const char *p = text;
    while (*p) {
        while (*p && char_is_whitespace_line_ending_or_punctuation(static_cast<unsigned char>(*p)))
            p++;
        if (!*p) break;
        // CJK text has no spaces between words: each character is one. Only
        // the first character is looked at, so that a long paragraph of CJK
        // text is not scanned again for each of its characters.
        corvelle::decoded_char first = corvelle::utf8_decode(p);
        size_t length =
            first.length > 0 && corvelle::is_cjk(first.code_point) ? first.length : word_length(p);
        if (length > 0) {
            insert(tree, p, length, payload);
            p += length;
            continue;
        }
        p++;
        while (*p && !vx_scan_word_unicode(p))
            p++;
    }
}
