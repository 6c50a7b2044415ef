// The inline scanners' forms that link destinations, titles and attribute
// lists use, over NUL-terminated text (ASCII apart from the no-break space),
// the attribute list parse, and how a link or an image writes its
// attributes. Each scanner returns the length of the longest prefix of its
// form.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <strings.h>

#include "fuzz/html_escape_model.hpp"

namespace link_scanners
{

inline constexpr char nbsp[] = "\xc2\xa0";

inline bool blank(char c)
{
    return c == ' ' || c == '\t';
}

// The scanners' blank: a space, a tab or a no-break space; its length.
inline size_t blank_at(const char *s)
{
    if (blank(s[0])) return 1;
    return std::strncmp(s, nbsp, 2) == 0 ? 2 : 0;
}

inline size_t blanks(const char *s)
{
    size_t n = 0;
    while (size_t b = blank_at(s + n))
        n += b;
    return n;
}

// The length of the visible characters that start s.
inline size_t visible_run(const char *s)
{
    size_t n = 0;
    while (s[n] && s[n] != ' ' && s[n] != '\t' && s[n] != '\n' && s[n] != '\r' &&
           std::strncmp(s + n, nbsp, 2) != 0)
        n++;
    return n;
}

inline bool alpha(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

inline bool alnum(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The inline scanners over NUL-terminated text, for the ASCII this alphabet
// produces. Each returns the length of the longest prefix of its form.

// Blanks, then optionally one line break and more blanks.
inline size_t spaced_break(const char *s)
{
    size_t n = blanks(s);
    if (s[n] == '\r' && s[n + 1] == '\n')
        n += 2;
    else if (s[n] == '\n' || s[n] == '\r')
        n++;
    else
        return n;
    return n + blanks(s + n);
}

inline size_t attr_name(const char *s)
{
    if (s[0] != ':' && s[0] != '_' && !alpha(s[0])) return 0;
    size_t n = 1;
    while (alnum(s[n]) || (s[n] && std::strchr(":_.-", s[n])))
        n++;
    return n;
}

inline size_t quoted(const char *s, char quote, char closing)
{
    if (s[0] != quote) return 0;
    size_t n = 1;
    while (s[n] && s[n] != closing && s[n] != '\n' && s[n] != '\r')
        n++;
    return s[n] == closing ? n + 1 : 0;
}

inline size_t unquoted_run(const char *s)
{
    size_t n = 0;
    while (alnum(s[n]) || s[n] == '.')
        n++;
    return n;
}

inline size_t attr_value(const char *s)
{
    if (size_t n = quoted(s, '"', '"')) return n;
    if (size_t n = quoted(s, '\'', '\'')) return n;
    return unquoted_run(s);
}

inline size_t title(const char *s)
{
    if (size_t n = quoted(s, '"', '"')) return n;
    if (size_t n = quoted(s, '\'', '\'')) return n;
    return quoted(s, '(', ')');
}

// Every end of one attribute or boolean attribute that starts at s (an
// unquoted value may stop after any of its bytes).
inline std::vector<size_t> attribute_ends(const char *s)
{
    std::vector<size_t> ends;
    size_t p = spaced_break(s);
    for (const char *word : {"autoplay", "controls", "loop", "muted"}) {
        size_t w = std::strlen(word);
        if (strncasecmp(s + p, word, w) == 0) ends.push_back(p + w);
    }
    size_t name = attr_name(s + p);
    if (!name || s[p + name] != '=') return ends;
    p += name + 1;
    p += blanks(s + p);
    if (s[p] == '"' || s[p] == '\'') {
        if (size_t n = attr_value(s + p)) ends.push_back(p + n);
        return ends;
    }
    for (size_t n = 1; n <= unquoted_run(s + p); n++)
        ends.push_back(p + n);
    return ends;
}

// One or more attributes in a row, optionally ending in blanks and a "/" and
// ">" when a tag is asked for: the longest such prefix, or 0.
inline size_t attribute_run(const char *s, bool tag_end)
{
    std::set<size_t> reached{0};
    size_t best = 0;
    while (!reached.empty()) {
        size_t p = *reached.begin();
        reached.erase(reached.begin());
        if (tag_end) {
            size_t q = p + blanks(s + p);
            if (s[q] == '/') q++;
            if (s[q] == '>') best = std::max(best, q + 1);
        }
        for (size_t end : attribute_ends(s + p)) {
            reached.insert(p + end);
            if (!tag_end) best = std::max(best, p + end);
        }
    }
    return best;
}

inline size_t attr_list(const char *s)
{
    return attribute_run(s, false);
}

// A single attribute (not a boolean one), longest form.
inline size_t one_attribute(const char *s)
{
    size_t p = spaced_break(s);
    size_t name = attr_name(s + p);
    if (!name || s[p + name] != '=') return 0;
    p += name + 1;
    p += blanks(s + p);
    size_t value = attr_value(s + p);
    return value ? p + value : 0;
}

struct Attr {
    std::string key, value;
};

// A boolean attribute: its spaced break and word, or 0.
inline size_t boolean_attribute(const char *s)
{
    size_t p = spaced_break(s);
    for (const char *word : {"autoplay", "controls", "loop", "muted"}) {
        size_t w = std::strlen(word);
        if (strncasecmp(s + p, word, w) == 0) return p + w;
    }
    return 0;
}

// The attribute list parse: attributes up to the first place that holds
// neither an attribute nor a boolean one; boolean ones are passed over, a
// value follows the blanks after "=" and loses its enclosing quotes.
inline std::vector<Attr> parse_attributes(const std::string &text)
{
    std::vector<Attr> out;
    const char *x = text.c_str();
    size_t p = 0;
    while (x[p]) {
        size_t n = one_attribute(x + p);
        if (!n) {
            size_t b = boolean_attribute(x + p);
            if (!b) break;
            p += b;
            continue;
        }
        size_t end = p + n;
        p += spaced_break(x + p);
        size_t key = attr_name(x + p);
        Attr a{std::string(x + p, key), {}};
        p += key + 1;
        p += blanks(x + p);
        std::string v(x + p, end - p);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        a.value = v;
        out.push_back(a);
        p = end;
    }
    return out;
}

inline void write_attribute(std::string &out, const std::string &key, const std::string &value)
{
    out += " " + key + "=\"" + fuzz_support::escaped(value) + "\"";
}

// A link's attributes, in order.
inline void write_link_attributes(std::string &out, const std::string &attributes)
{
    for (const Attr &a : parse_attributes(attributes))
        write_attribute(out, a.key, a.value);
}

// An image's attributes: a width or height of plain digits (a "px" after
// them dropped) is an attribute, any other one goes to the style.
inline void write_image_attributes(std::string &out, const std::string &attributes)
{
    std::string width, height;
    bool has_width = false, has_height = false;
    for (Attr &a : parse_attributes(attributes)) {
        bool is_width = a.key == "width", is_height = a.key == "height";
        if (!is_width && !is_height) {
            write_attribute(out, a.key, a.value);
            continue;
        }
        size_t digits = 0;
        while (digits < a.value.size() && std::isdigit(static_cast<unsigned char>(a.value[digits])))
            digits++;
        if (a.value.compare(digits, std::string::npos, "px") == 0) a.value.resize(digits);
        bool &kept = is_width ? has_width : has_height;
        if (a.value.size() == digits) {
            write_attribute(out, a.key, a.value);
            kept = false;
        } else {
            kept = true;
            (is_width ? width : height) = a.value;
        }
    }
    if (has_width || has_height) {
        out += " style=\"";
        if (has_height) out += "height:" + fuzz_support::escaped(height) + ";";
        if (has_width) out += "width:" + fuzz_support::escaped(width) + ";";
        out += "\"";
    }
}

} // namespace link_scanners
