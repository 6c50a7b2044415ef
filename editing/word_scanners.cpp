/*
 * Each scanner passes its class test to one template, which decodes UTF-8 characters from the
 * pointer and adds up their byte lengths until a character falls outside the class.
 */
#include "editing/word_scanners.h"
#include "editing/word_character.hpp"

#include "markup/core/cjk_blocks.hpp"
#include "markup/core/unicode_letters.h"
#include "markup/core/utf8_decode.hpp"

namespace
{

template <typename Predicate> size_t scan_run(const char *text, Predicate in_class)
{
    if (!text) return 0;
    size_t length = 0;
    for (;;) {
        corvelle::decoded_char c = corvelle::utf8_decode(text + length);
        // A zero decode length must end the run, or the loop would never advance. A NUL code point
        // also ends it.
        if (c.length == 0 || c.code_point == 0 || !in_class(c.code_point)) return length;
        length += c.length;
    }
}

} // namespace

extern "C" size_t vx_scan_word_unicode(const char *text)
{
    return scan_run(text, unicode_is_letter_7_0);
}

extern "C" size_t vx_scan_word(const char *text)
{
    // For "it's" this gives 4, since the apostrophe counts as a word character.
    return scan_run(text, vexlo::is_word_character);
}

extern "C" size_t vx_scan_cjk(const char *text)
{
    return scan_run(text, corvelle::is_cjk);
}
