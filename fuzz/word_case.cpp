// Word scanners, the title-case scanner, the case conversions and the
// harvesting of completion words on arbitrary bytes: random and invalid UTF-8
// must neither crash nor read past the text.
#include "editing/case_conversion.h"
#include "editing/case_scanner.h"
#include "editing/completion.h"
#include "editing/word_scanners.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

void check(bool ok)
{
    if (!ok) std::abort();
}

// Title case of ASCII text changes only the case of letters once leading and
// trailing blanks are gone.
void check_ascii_title_case(const char *text, size_t length, const char *converted)
{
    for (size_t i = 0; i < length; i++)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return;
    std::string expected(text, length);
    expected.erase(expected.find_last_not_of(" \t") + 1);
    expected.erase(0, expected.find_first_not_of(" \t"));
    check(std::strlen(converted) == expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        unsigned char a = static_cast<unsigned char>(converted[i]);
        unsigned char b = static_cast<unsigned char>(expected[i]);
        bool letters = ((a | 0x20) >= 'a' && (a | 0x20) <= 'z') && (a | 0x20) == (b | 0x20);
        check(a == b || letters);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy without the NUL-terminated prefix's tail, so reads past it show.
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t length = std::strlen(input.c_str());
    char *text = static_cast<char *>(std::malloc(length + 1));
    std::memcpy(text, input.c_str(), length + 1);

    for (size_t i = 0; i < length; i++) {
        check(vx_scan_word_unicode(text + i) <= length - i);
        check(vx_scan_word(text + i) <= length - i);
        check(vx_scan_cjk(text + i) <= length - i);
    }

    vx_case_scanner scanner = {text, text, nullptr, nullptr};
    for (int steps = 0; vx_scan_case_word(&scanner, text + length) != CASE_END; steps++) {
        check(scanner.token_start >= text && scanner.cursor <= text + length + 1);
        check(scanner.cursor > scanner.token_start && steps <= static_cast<int>(length));
    }

    char *title = vx_title_case_text(text, static_cast<int64_t>(length));
    check_ascii_title_case(text, length, title);
    std::free(title);
    std::free(vx_sentence_case_text(text, static_cast<int64_t>(length / 2)));
    std::free(vx_title_case_first_line(text));
    vx_unicode_word_case_class(text, length);

    // The harvested words, listed and ranked against the text's first bytes.
    int marker = 0;
    vx_tst_node *words = nullptr;
    vx_dictionary_harvest(&words, text, &marker);
    std::string typed(text, std::min<size_t>(length, 3));
    char *listed = vx_tst_list_subsequence(words, typed.c_str());
    std::free(vx_fuzzy_rank(typed.c_str(), listed, length % 2 == 0));
    std::free(listed);
    std::free(vx_tst_list_prefix(words, typed.c_str()));
    vx_tst_free(words);

    std::free(text);
    return 0;
}
