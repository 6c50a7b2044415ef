// Cleaned text: the displayed form of a value and the second lookup key.
#include "markup/labels.h"

#include <string>

#include "markup/blanks.hpp"
#include "markup/core/char_class.h"
#include "markup/text_copy.hpp"
#include "markup/uncovered_bytes.hpp"

namespace
{

// The bounds on long keys' lengths (reference keys, note_resolve.cpp) count
// on what this keeps and drops.
std::string clean(const char *text, bool lowercase)
{
    std::string out;
    bool at_break = true; // drops leading whitespace and collapses runs
    for (const char *p = text; *p; p++) {
        if (corvelle::is_clean_space(*p)) {
            if (!at_break) out += ' ';
            at_break = true;
        } else if (*p == '\\' && (p[1] == '\r' || p[1] == '\n')) {
            // An escaped line end is kept as a line feed; the line-end byte
            // itself is then swallowed as whitespace at a break.
            out += '\n';
            at_break = true;
        } else {
            char c = *p;
            // Lowering of the "C" locale, whatever locale the application runs in.
            if (lowercase && char_is_upper(static_cast<unsigned char>(c))) c += 'a' - 'A';
            out += c;
            at_break = false;
        }
    }
    while (!out.empty() && corvelle::is_clean_space(out.back()))
        out.pop_back();
    return out;
}

} // namespace

char *cvl_text_clean(const char *text, bool lowercase)
{
    if (!text) return nullptr;
    return corvelle::heap_copy(clean(text, lowercase));
}

char *cvl_range_clean(const char *source, size_t start, size_t len, bool lowercase)
{
    if (!source) return nullptr;
    return corvelle::heap_copy(
        clean(corvelle::without_nul({source + start, len}).c_str(), lowercase));
}

char *cvl_token_text_clean(const char *source, token *t, bool lowercase)
{
    if (!t) return nullptr;
    return cvl_range_clean(source, t->start, t->len, lowercase);
}

char *cvl_covered_range_clean(const char *source, const token *tree, size_t start, size_t len,
                              bool lowercase)
{
    if (!source) return nullptr;
    std::string text(source + start, len);
    corvelle::uncovered_bytes(tree).blank(text, start);
    return corvelle::heap_copy(clean(corvelle::without_nul(text).c_str(), lowercase));
}
