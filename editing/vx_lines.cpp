// Line boundaries and list numbering.
#include <cstdlib>
#include <cstring>
#include <string>

#include "editing/vx_count.h"
#include "markup/core/char_class.h"

namespace
{
bool is_line_end(char byte)
{
    return char_is_line_ending(static_cast<unsigned char>(byte));
}

// Length of the line break at p: 2 for CR LF, 1 for LF or a lone CR, 0 at
// the NUL.
uint64_t break_length(const char *p)
{
    if (p[0] == '\r' && p[1] == '\n') return 2;
    return p[0] == '\n' || p[0] == '\r' ? 1 : 0;
}
} // namespace

uint64_t vx_line_start(const char *text, uint64_t position)
{
    if (!text) return 0;
    while (position > 0 && text[position - 1] != '\n' && text[position - 1] != '\r')
        position--;
    return position;
}

uint64_t vx_line_end(const char *text, uint64_t position)
{
    if (!text) return 0;
    while (!is_line_end(text[position]))
        position++;
    return position;
}

range vx_line_range(const char *text, uint64_t location, uint64_t length)
{
    if (!text) return range{VX_NONE, VX_NONE};
    uint64_t start = location;
    while (start > 0 && !is_line_end(text[start - 1]))
        start--;
    // A range that ends just after a line end does not take in the next line.
    uint64_t end = location + length;
    if (length > 0 && is_line_end(text[end - 1])) end--;
    end = vx_line_end(text, end);
    end += break_length(text + end);
    return range{start, end - start};
}

// The number is incremented as decimal text, so a list number of any length
// gets its successor, however many digits it has.
char *vx_next_enumerator(const char *text)
{
    if (!text) return nullptr;
    size_t digits = 0;
    while (char_is_digit(static_cast<unsigned char>(text[digits])))
        digits++;
    size_t first = 0;
    while (first < digits && text[first] == '0')
        first++;
    std::string number(text + first, digits - first);
    size_t i = number.size();
    while (i > 0 && number[i - 1] == '9')
        number[--i] = '0';
    if (i == 0)
        number.insert(number.begin(), '1');
    else
        number[i - 1]++;
    number.push_back('.');
    char *result = static_cast<char *>(malloc(number.size() + 1));
    if (result) memcpy(result, number.c_str(), number.size() + 1);
    return result;
}
