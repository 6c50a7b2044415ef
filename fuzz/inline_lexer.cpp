// Runs the inline lexer and every scanner over arbitrary bytes held in an
// exactly sized, NUL-terminated buffer, so that AddressSanitizer catches any
// read past the NUL. A result beyond the text's length plus one, or a token
// outside the text, aborts.
#include "markup/lexer.h"
#include "markup/scanners.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using scanner_fn = size_t (*)(const char *);

const scanner_fn scanners[] = {
    cvl_scan_html_block,      cvl_scan_html_line,     cvl_scan_fence,    cvl_scan_fence_info,
    cvl_scan_meta_line,       cvl_scan_meta_key_line, cvl_scan_meta_key, cvl_scan_definition,
    cvl_scan_table_separator, cvl_scan_rule,          cvl_scan_atx,      cvl_scan_spnl,
    cvl_scan_attr_name,       cvl_scan_attr_value,    cvl_scan_attr,     cvl_scan_attr_list,
    cvl_scan_email,           cvl_scan_url,           cvl_scan_html_tag, cvl_scan_html_comment,
    cvl_scan_destination,     cvl_scan_title,         cvl_scan_abbr_def, cvl_scan_cite_def,
    cvl_scan_note_def,        cvl_scan_gloss_def,     cvl_scan_link_def, cvl_scan_link_def_attrs,
};

void check(bool ok)
{
    if (!ok) abort();
}

void scan_at(const char *text, size_t size, size_t offset)
{
    const char *p = text + offset;
    size_t rest = size - offset;
    for (scanner_fn scan : scanners)
        check(scan(p) <= rest + 1);
    check(cvl_scan_align_cell(p) <= 15);
}

// Lexes [text, end) and scans at every token start. Tokens must advance and
// stay inside the text, and each must be what a fresh scanner finds from the
// end of the previous one (the lexer remembers nothing that changes tokens).
void lex_range(const char *text, size_t size, const char *end)
{
    cvl_scanner s{text, text, nullptr, nullptr};
    const char *previous = text;
    while (int type = cvl_lex_next(&s, end)) {
        check(type >= 85 && type <= 217);
        check(s.start >= previous && s.start < end);
        check(s.cursor > s.start && s.cursor <= text + size);
        cvl_scanner fresh{previous, previous, nullptr, nullptr};
        check(cvl_lex_next(&fresh, end) == type && fresh.start == s.start &&
              fresh.cursor == s.cursor);
        previous = s.cursor;
        scan_at(text, size, (size_t)(s.start - text));
    }
    check(s.cursor >= end);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char *text = static_cast<char *>(malloc(size + 1));
    if (!text) return 0;
    if (size) memcpy(text, data, size);
    text[size] = '\0';

    scan_at(text, size, 0);
    for (size_t i = 0; i < size; ++i)
        if (text[i] == '\n') scan_at(text, size, i + 1);

    lex_range(text, size, text + size);
    lex_range(text, size, text + size / 2);

    free(text);
    return 0;
}
