// Shared helper for the scanner tables: runs a scanner over (input, expected)
// rows and names the failing row with its bytes made visible.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

struct ScanCase {
    std::string input;
    size_t expected;
};

inline std::string visible_bytes(const std::string &text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c >= 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else
            out += static_cast<char>(c);
    }
    return out;
}

inline void expect_scans(size_t (*scan)(const char *), const std::vector<ScanCase> &cases)
{
    for (const ScanCase &c : cases)
        EXPECT_EQ(scan(c.input.c_str()), c.expected)
            << "input \"" << visible_bytes(c.input) << "\"";
    EXPECT_EQ(scan(nullptr), 0u);
}
