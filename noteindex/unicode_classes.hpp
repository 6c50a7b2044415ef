// Code-point classes shared by the indexer and the query scanner.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nidx
{

// The first UTF-8 character at p (which is NUL-terminated): its length in
// bytes and code point, or length 0 for a malformed sequence.
struct utf8_char {
    int length;
    int32_t code_point;
};
utf8_char decode_utf8(const char *p);

// Characters the index treats one by one rather than as parts of words: the
// CJK blocks, and the Hangul conjoining jamo that decomposing a Hangul
// syllable produces, so that syllables and their jamo behave alike.
bool is_cjk(int32_t cp);

// A letter of Unicode 7.0 outside the CJK blocks, between U+0080 and U+2FA1F;
// conjoining jamo are letters here.
bool is_query_word_char(int32_t cp);

} // namespace nidx
