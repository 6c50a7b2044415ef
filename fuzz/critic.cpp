// Accept and reject on arbitrary text.  Both only ever erase, so each result
// is a subsequence of the input, and a range form leaves the bytes outside its
// range alone and resolves the range as the whole form resolves its text.
// The first two bytes choose the range, the rest is the text.
#include "markup/critic.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

std::string resolved(const std::string &text, void (*op)(DString *))
{
    DString *s = d_string_new(text.c_str());
    op(s);
    std::string out(s->text, s->length);
    d_string_free(s, true);
    return out;
}

std::string resolved_range(const std::string &text, size_t start, size_t len,
                           void (*op)(DString *, size_t, size_t))
{
    DString *s = d_string_new(text.c_str());
    op(s, start, len);
    std::string out(s->text, s->length);
    d_string_free(s, true);
    return out;
}

bool is_subsequence(const std::string &part, const std::string &whole)
{
    size_t i = 0;
    for (char c : whole)
        if (i < part.size() && part[i] == c) ++i;
    return i == part.size();
}

void check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    // DString holds NUL-terminated text here: cut at the first NUL.
    std::string text(reinterpret_cast<const char *>(data) + 2, size - 2);
    text = text.c_str();
    size_t start = data[0] % (text.size() + 1);
    size_t len = data[1] % (text.size() - start + 1);

    std::string accepted = resolved(text, cvl_critic_accept_all);
    std::string rejected = resolved(text, cvl_critic_reject_all);
    check(is_subsequence(accepted, text));
    check(is_subsequence(rejected, text));

    const std::string part = text.substr(start, len);
    for (bool accept : {true, false}) {
        std::string out = resolved_range(
            text, start, len, accept ? cvl_critic_accept_range : cvl_critic_reject_range);
        size_t kept = text.size() - (start + len);
        check(out.size() >= start + kept);
        check(out.compare(0, start, text, 0, start) == 0);
        check(out.compare(out.size() - kept, kept, text, start + len, kept) == 0);
        // The range is resolved as if it were the whole text.
        std::string inside = resolved(part, accept ? cvl_critic_accept_all : cvl_critic_reject_all);
        check(out == text.substr(0, start) + inside + text.substr(start + len));
    }
    return 0;
}
