#ifndef JW_EDITING_ASCII_CASE_HPP
#define JW_EDITING_ASCII_CASE_HPP

// Case changes of single bytes that touch ASCII letters only; bytes of UTF-8
// sequences pass unchanged whatever the locale and the signedness of char.

namespace vexlo
{

inline char ascii_upper(char c)
{
    unsigned char b = static_cast<unsigned char>(c);
    return b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : c;
}

inline char ascii_lower(char c)
{
    unsigned char b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : c;
}

} // namespace vexlo

#endif
