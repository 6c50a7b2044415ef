// Common prefixes and suffixes, substring search, and the diff options.
#include "editing/dmp_internal.hpp"

#include <cstdlib>
#include <cstring>

namespace dmp
{

// A non-positive limit returns before setting limited_ and at_, so no time limit is set.
Deadline::Deadline(double seconds)
{
    if (seconds <= 0) return;
    limited_ = true;
    // The double seconds are converted to the clock's own tick: 0.5 puts at_ half a second after
    // now.
    at_ = std::chrono::steady_clock::now() +
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double>(seconds));
}

bool Deadline::passed() const
{
    return limited_ && std::chrono::steady_clock::now() >= at_;
}

const dmp_options &default_options()
{
    // One shared instance, built on first use. dmp_options_new copies it, and null options
    // pointers resolve to it.
    static const dmp_options defaults = {0.5f, 1000, 31, 0.5f, 4, kDefaultTimeout};
    return defaults;
}

const dmp_options &options_or_default(const dmp_options *options)
{
    return options ? *options : default_options();
}

// UTF-8 continuation bytes have the bit pattern 10xxxxxx, i.e. 0x80 to 0xBF.
bool is_continuation(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

// Counts bytes equal from the start: "abcx" and "abcy" give 3, and an empty text gives 0.
size_t common_prefix(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size()), i = 0;
    while (i < n && a[i] == b[i])
        i++;
    return i;
}

size_t common_suffix(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size()), i = 0;
    while (i < n && a[a.size() - 1 - i] == b[b.size() - 1 - i])
        i++;
    return i;
}

// The suffix is measured only after the prefix, so the two never overlap. "aa" and "aaa" give
// prefix 2 and suffix 0, where separate counts would give 2 and 2.
Affixes common_affixes(std::string_view a, std::string_view b)
{
    size_t prefix = common_prefix(a, b);
    return {prefix, common_suffix(a.substr(prefix), b.substr(prefix))};
}

// Returns the offset of needle at or after from, measured from the start of hay, or npos. A from
// past the end gives npos, and an empty needle is found at from itself.
size_t find(std::string_view hay, std::string_view needle, size_t from)
{
    if (from > hay.size()) return std::string_view::npos;
    if (needle.empty()) return from;
    // glibc's memmem is linear (two-way), which std::string_view::find is not.
    const void *hit = memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
    if (!hit) return std::string_view::npos;
    return static_cast<size_t>(static_cast<const char *>(hit) - hay.data());
}

} // namespace dmp

using namespace dmp;

namespace
{
// Null becomes an empty view, so the C entry points below treat a null text as empty.
std::string_view view(const char *text)
{
    return text ? std::string_view(text) : std::string_view();
}
std::string_view view(const char *text, size_t length)
{
    return text ? std::string_view(text, length) : std::string_view();
}
} // namespace

extern "C" {

// Heap copy of the defaults from malloc, or null when allocation fails.
dmp_options *dmp_options_new(void)
{
    dmp_options *options = static_cast<dmp_options *>(malloc(sizeof(dmp_options)));
    if (options) *options = default_options();
    return options;
}

size_t dmp_common_prefix(const char *text1, const char *text2)
{
    return common_prefix(view(text1), view(text2));
}

size_t dmp_common_prefix_into(const char *text1, const char *text2, size_t length1, size_t length2)
{
    return common_prefix(view(text1, length1), view(text2, length2));
}

size_t dmp_common_suffix(const char *text1, const char *text2)
{
    return common_suffix(view(text1), view(text2));
}

size_t dmp_common_suffix_counted(const char *text1, const char *text2, size_t length1,
                                 size_t length2)
{
    return common_suffix(view(text1, length1), view(text2, length2));
}

size_t dmp_common_suffix_into(const char *text1, const char *text2, size_t length1, size_t length2,
                              size_t floor)
{
    std::string_view a = view(text1, length1), b = view(text2, length2);
    // floor skips that many leading bytes of both texts before comparing. A floor past either text
    // gives 0.
    if (floor > a.size() || floor > b.size()) return 0;
    return common_suffix(a.substr(floor), b.substr(floor));
}

void dmp_common_affixes_counted(const char *text1, const char *text2, size_t length1,
                                size_t length2, size_t *prefix, size_t *suffix)
{
    size_t p = dmp_common_prefix_into(text1, text2, length1, length2);
    // Passing the prefix as floor keeps the suffix from overlapping it, as in common_affixes.
    size_t s = dmp_common_suffix_into(text1, text2, length1, length2, p);
    if (prefix) *prefix = p;
    if (suffix) *suffix = s;
}

void dmp_common_affix_lengths(const char *text1, const char *text2, size_t length1,
                              size_t length2, size_t *prefix, size_t *suffix)
{
    Affixes affixes = common_affixes(view(text1, length1), view(text2, length2));
    if (prefix) *prefix = affixes.prefix;
    if (suffix) *suffix = affixes.suffix;
}

void dmp_common_affixes(const char *text1, const char *text2, size_t *prefix, size_t *suffix)
{
    // Null texts count as length 0.
    dmp_common_affixes_counted(text1, text2, text1 ? strlen(text1) : 0, text2 ? strlen(text2) : 0,
                               prefix, suffix);
}

bool dmp_text_starts_with(const char *text, const char *part)
{
    if (!text || !part) return false;
    // substr clips to the text, so a part longer than text cannot compare equal.
    return view(text).substr(0, strlen(part)) == view(part);
}

bool dmp_text_ends_with(const char *text, const char *part)
{
    if (!text || !part) return false;
    std::string_view t = text, p = part;
    return t.size() >= p.size() && t.substr(t.size() - p.size()) == p;
}

} // extern "C"
