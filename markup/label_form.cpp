// Label form: the identifier and lookup key made from a piece of text.
#include "markup/labels.h"

#include <string>

#include "markup/core/char_class.h"
#include "markup/text_copy.hpp"

namespace
{

bool is_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Lowering of the "C" locale, whatever locale the application runs in.
char lowered(unsigned char c)
{
    return static_cast<char>(char_is_upper(c) ? c + ('a' - 'A') : c);
}

bool kept_ascii(unsigned char c)
{
    return char_is_alphanumeric(c) || c == '-' || c == '.' || c == ':' || c == '_';
}

std::string label_of(const char *text)
{
    std::string label;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        if (is_continuation(p[1])) {
            // A multibyte character (or a byte followed by stray continuation
            // bytes) passes whole and unlowered.
            label += static_cast<char>(*p++);
            while (is_continuation(*p))
                label += static_cast<char>(*p++);
            continue;
        }
        if (kept_ascii(*p)) label += lowered(*p);
        p++;
    }
    return label;
}

} // namespace

char *cvl_label_from_text(const char *text)
{
    return corvelle::heap_copy(label_of(text ? text : ""));
}

char *cvl_label_from_token(const char *source, token *t)
{
    if (!source || !t) return nullptr;
    return cvl_label_from_text(corvelle::without_nul({source + t->start, t->len}).c_str());
}
