// A plain model of the label form, written from its rule, for the fuzz
// targets that predict ids and lookup keys: ASCII letters (lowered), digits
// and "-._:" stay, a byte followed by continuation bytes stays whole with
// them, everything else goes.
#pragma once

#include <string>

namespace label_model
{

inline bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

inline std::string label(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (i + 1 < text.size() && is_continuation(text[i + 1])) {
            out += c;
            while (i + 1 < text.size() && is_continuation(text[i + 1]))
                out += text[++i];
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                   c == '_' || c == ':') {
            out += c;
        } else if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

} // namespace label_model
