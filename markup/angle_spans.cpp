// Reading a pair of angle brackets as an address or a tag.
#include <cstdlib>
#include <cstring>

#include "markup/angle_spans.hpp"
#include "markup/core/char_class.h"
#include "markup/definitions.h"
#include "markup/scanners.h"
#include "markup/uncovered_bytes.hpp"

bool corvelle::starts_with_mailto(const char *s)
{
    // In any mix of ASCII cases. strncasecmp would follow the locale, where
    // a Turkish "I" is no upper-case "i".
    static const char prefix[] = "mailto:";
    for (size_t i = 0; i + 1 < sizeof prefix; i++) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

namespace
{
bool is_mailbox_char(char c)
{
    return char_is_alphanumeric(static_cast<unsigned char>(c)) ||
           (c != '\0' && strchr("!$%+-./_~", c));
}

// An address starts with a scheme and "://" or with a mailbox and "@". Text
// that starts neither way is no address, known without copying and scanning
// the rest of the token: in inline notes nested in each other, an angle
// bracket pair can hold all the notes inside it at every level.
bool starts_like_address(const char *s)
{
    if (*s == '<') s++; // the destination's own angle brackets
    size_t n = 0;
    while (char_is_alpha(static_cast<unsigned char>(s[n])))
        n++;
    if (n > 0 && strncmp(s + n, "://", 3) == 0) return true;
    if (corvelle::starts_with_mailto(s)) s += 7;
    n = 0;
    while (is_mailbox_char(s[n]))
        n++;
    return n > 0 && s[n] == '@';
}
// "<" and a letter, "</" and a letter, or "<!--": the only ways a tag
// starts.
bool could_start_tag(const char *s)
{
    if (s[1] == '/') s++;
    return char_is_alpha(static_cast<unsigned char>(s[1])) || strncmp(s, "<!--", 4) == 0;
}
} // namespace

char *corvelle::angle_address(const char *source, const token *angle)
{
    // The destination stops at a blank; only a whole text between the
    // brackets is an address, else "<http://a b>" would lose " b".
    if (angle->len < 2 || !starts_like_address(source + angle->start + 1)) return nullptr;
    size_t end = 0;
    char *address = cvl_link_destination(source, angle->start + 1, angle->len - 2, &end, true);
    if (address && end != angle->start + angle->len - 1) {
        free(address);
        return nullptr;
    }
    return address;
}

const char *corvelle::angle_tag(const char *source, const token *angle, std::string &holder)
{
    // The brackets pair at the first ">", but a quoted attribute value may
    // hold one: a token shorter than the tag it starts is only part of it,
    // and copying it would leave the page inside an open value. A tag
    // continued on a block quote's next line is read without the quote's
    // markers. Uncovered bytes start a later line, so brackets on one line
    // need no walk of all they hold (every inline note nested in them).
    const char *tag_start = source + angle->start;
    if (!could_start_tag(tag_start)) return nullptr;
    const bool one_line =
        !memchr(tag_start, '\n', angle->len) && !memchr(tag_start, '\r', angle->len);
    const uncovered_bytes gaps(one_line ? nullptr : angle);
    if (!gaps.none()) {
        holder = gaps.blanked(source, angle->start, angle->len);
        tag_start = holder.c_str();
    }
    const size_t tag = cvl_scan_html_tag(tag_start);
    return tag && tag <= angle->len ? tag_start : nullptr;
}

bool corvelle::angle_copied(const char *source, const token *angle)
{
    if (char *address = angle_address(source, angle)) {
        free(address);
        return true;
    }
    std::string holder;
    return angle_tag(source, angle, holder) != nullptr;
}
