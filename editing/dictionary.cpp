#include "editing/completion.h"

#include "editing/combining_marks.hpp"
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
// The word at p: a run of word characters, which combining marks after it
// continue (an accent written apart, a vowel sign) and a CJK character ends,
// being a word of its own ("iPhoneを" is two words).
size_t word_length(const char *p)
{
    size_t length = 0;
    for (;;) {
        const size_t run = vx_scan_word(p + length);
        for (size_t i = 0; i < run;) {
            const corvelle::decoded_char c = corvelle::utf8_decode(p + length + i);
            if (c.length == 0 || corvelle::is_cjk(c.code_point)) return length + i;
            i += c.length;
        }
        length += run;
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
