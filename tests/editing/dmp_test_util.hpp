// Helpers for the diff and patch tests: diff lists as readable strings and
// random UTF-8 texts.
#ifndef JW_TESTS_EDITING_DMP_TEST_UTIL_HPP
#define JW_TESTS_EDITING_DMP_TEST_UTIL_HPP

#include "editing/dmp.h"

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

struct DiffItem {
    int op;
    std::string text;
    bool operator==(const DiffItem &o) const { return op == o.op && text == o.text; }
};

inline std::vector<DiffItem> items_of(const dmp_diff *list)
{
    std::vector<DiffItem> out;
    for (const dmp_diff *d = list; d; d = d->next)
        out.push_back({d->op, d->text});
    return out;
}

// Builds a C diff list from items (the caller frees it).
inline dmp_diff *list_of(const std::vector<DiffItem> &items)
{
    dmp_diff *head = nullptr, **tail = &head;
    for (const DiffItem &s : items) {
        *tail = dmp_diff_new(s.op, s.text.c_str());
        tail = &(*tail)->next;
    }
    return head;
}

inline std::string take(char *text)
{
    std::string s = text ? text : "";
    free(text);
    return s;
}

// Random text over a small alphabet of ASCII, two-, three- and four-byte
// characters, so that diffs meet plenty of shared lead bytes.
inline std::string random_utf8(std::mt19937 &rng, size_t max_chars)
{
    static const char *const alphabet[] = {"a",
                                           "b",
                                           "c",
                                           " ",
                                           "\n",
                                           ".",
                                           "\xC3\xA9",
                                           "\xC3\xA8",
                                           "\xC3\xA0",
                                           "\xE2\x82\xAC",
                                           "\xE2\x82\xA4",
                                           "\xF0\x9F\x98\x80",
                                           "\xF0\x9F\x98\x81"};
    std::uniform_int_distribution<size_t> length(0, max_chars);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet / sizeof *alphabet - 1);
    std::string s;
    for (size_t n = length(rng); n > 0; n--)
        s += alphabet[pick(rng)];
    return s;
}

// A random edit of text by whole characters: a few spans replaced.
inline std::string mutate_utf8(std::mt19937 &rng, const std::string &text)
{
    std::string out = text;
    std::uniform_int_distribution<int> edits(1, 4);
    for (int e = edits(rng); e > 0; e--) {
        std::uniform_int_distribution<size_t> at(0, out.size());
        size_t pos = at(rng);
        while (pos < out.size() && (static_cast<unsigned char>(out[pos]) & 0xC0) == 0x80)
            pos++;
        size_t end = pos;
        std::uniform_int_distribution<int> span(0, 6);
        for (int k = span(rng); k > 0 && end < out.size(); k--) {
            end++;
            while (end < out.size() && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80)
                end++;
        }
        out.replace(pos, end - pos, random_utf8(rng, 5));
    }
    return out;
}

#endif
