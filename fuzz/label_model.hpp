// Plain models of the label form and the cleaned text, written from their
// rules, for the fuzz targets that predict ids and lookup keys. A label
// keeps ASCII letters (lowered), digits and "-._:", a byte followed by
// continuation bytes whole with them, and drops everything else.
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

inline std::string lowered(const std::string &s)
{
    std::string out = s;
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The cleaned text: whitespace runs become one space, leading and trailing
// ones go (for texts without a backslash).
inline std::string cleaned(const std::string &s, bool lower)
{
    std::string out;
    bool at_break = true;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!at_break) out += ' ';
            at_break = true;
        } else {
            out += c;
            at_break = false;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return lower ? lowered(out) : out;
}

} // namespace label_model
