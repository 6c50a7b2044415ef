// The HTML writer's escaping of text and attribute values: the four
// characters it replaces with entities.
#pragma once

#include <string>

namespace fuzz_support
{

inline void append_escaped(std::string &out, char c)
{
    switch (c) {
    case '"':
        out += "&quot;";
        break;
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    default:
        out += c;
    }
}

inline std::string escaped(const std::string &text)
{
    std::string out;
    for (char c : text)
        append_escaped(out, c);
    return out;
}

} // namespace fuzz_support
