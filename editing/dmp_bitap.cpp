// Bitap (shift-and) searches, exact and with up to k errors as in Wu and
// Manber's agrep, and the scored search for a pattern near an expected place.
#include "editing/dmp_internal.hpp"

#include <array>
#include <cstdio>
#include <cstring>

namespace dmp
{

namespace
{

// Longest pattern any bitap search here accepts. pattern_fits checks it before every call to
// bitap, so bit m - 1 of the 64-bit masks always exists.
constexpr size_t kMaxPattern = 31;
// Starting best score while no candidate exists. best_at stays -1 then, so the final test in
// match_near gives -1 whatever the limit.
constexpr double kNoMatch = 10.0;

// Refuses patterns over kMaxPattern bytes and prints a message to stderr each time it refuses one.
bool pattern_fits(size_t pattern_length)
{
    if (pattern_length <= kMaxPattern) return true;
    fputs("bitap search pattern > 31 characters.\n", stderr);
    return false;
}

// Offset in text where the search succeeds, or npos. Forward: the first
// match, reported by its start (its end less the pattern length, never
// before the text). Backward: the pattern is matched reversed from the end,
// so the hit is the start of the last match.
size_t bitap(std::string_view text, std::string_view pattern, size_t errors, bool backward)
{
    const size_t m = pattern.size();
    if (m == 0) return backward ? text.size() : 0;
    // Bit i of masks[c] is set when byte c sits at pattern position i, counted from the end for a
    // backward search. For "ab" forward, masks['a'] = 1 and masks['b'] = 2; backward, the values
    // swap.
    std::array<uint64_t, 256> masks{};
    for (size_t i = 0; i < m; i++) {
        unsigned char c = static_cast<unsigned char>(backward ? pattern[m - 1 - i] : pattern[i]);
        masks[c] |= uint64_t{1} << i;
    }
    // Bit of the last pattern position: once it is set in a state, the whole pattern has been
    // matched ending at the current text byte.
    const uint64_t hit = uint64_t{1} << (m - 1);
    // With m errors every pattern byte may already be wrong, so more levels would add nothing.
    errors = std::min(errors, m);
    // state[e]: bit i set when the first i + 1 pattern bytes match here with
    // e errors. Every level starts from the empty prefix alone, so no pattern
    // byte counts as skipped before the first text byte.
    std::vector<uint64_t> state(errors + 1, 0);
    for (size_t step = 0; step < text.size(); step++) {
        // A backward search feeds the text from its last byte, which is why the masks were built
        // from the reversed pattern.
        size_t at = backward ? text.size() - 1 - step : step;
        uint64_t mask = masks[static_cast<unsigned char>(text[at])];
        uint64_t previous = state[0]; // the level below, before this byte
        // Shifting in 1 restarts the empty prefix at every byte, and the mask keeps only prefixes
        // whose next pattern byte equals this text byte. Pattern "ab" over "xab": the state goes
        // 0, 1, 2, and bit 2 is the hit at at = 2, giving start 1.
        state[0] = ((state[0] << 1) | 1) & mask;
        for (size_t e = 1; e <= errors; e++) {
            uint64_t old = state[e];
            // Level e combines three sources. Its own old state is extended by an equal byte. The
            // level below as it was before this byte consumes a byte on both sides when shifted,
            // or only the text byte when unshifted. The level below after this byte, shifted,
            // consumes a pattern byte with no text byte.
            state[e] = (((old << 1) | 1) & mask)                // match
                       | (((previous | state[e - 1]) << 1) | 1) // substitution, deletion
                       | previous;                              // insertion
            // Passes this level's pre-byte state to the next level up, which uses it as its level
            // below before this byte.
            previous = old;
        }
        // Backward, at is where the first pattern byte matched, so it is already the start.
        // Forward, a match with errors can be shorter than m and end before index m - 1, so the
        // start is clamped to 0: at = 1 with m = 3 gives 0.
        if (state[errors] & hit) return backward ? at : (at + 1 >= m ? at + 1 - m : 0);
    }
    return std::string_view::npos;
}

} // namespace

// Lower is better: the error share of the pattern plus the distance from expected in units of
// distance. Errors 1, pattern 4, location 110, expected 100 and distance 1000 give 0.25 + 0.01 =
// 0.26. A distance of 0 allows only the expected place, and anywhere else scores 1.0.
double score(size_t errors, size_t location, size_t expected, size_t pattern_length, int distance)
{
    // An empty pattern has no error share.
    double accuracy = pattern_length ? static_cast<double>(errors) / pattern_length : 0.0;
    size_t proximity = location > expected ? location - expected : expected - location;
    if (distance == 0) return proximity ? 1.0 : accuracy;
    return accuracy + static_cast<double>(proximity) / distance;
}

// Returns the offset of the best-scoring match near expected, or -1 when none scores within
// min(match_threshold, best exact score). Exact matches are tried first, then fuzzy ones with 1,
// 2, ... errors in windows that shrink as the error count grows.
int64_t match_near(std::string_view text, std::string_view pattern, size_t expected, int distance,
                   const dmp_options &options)
{
    const size_t m = pattern.size();
    // An expected place past the end is treated as the end.
    expected = std::min(expected, text.size());
    int64_t best_at = -1;
    double best = kNoMatch;

    // The empty pattern matches at 0, scored by its distance from expected, e.g. 0.005 for
    // expected 5 and distance 1000. The fuzzy loop below is skipped for it.
    if (m == 0) {
        best_at = 0;
        best = score(0, 0, expected, 0, distance);
    } else {
        // Exact matches after and before the expected place.
        size_t after = find(text, pattern, expected);
        if (after != std::string_view::npos) {
            // Score 0 cannot be beaten, so this returns at once, before any limit check.
            if (after == expected) return static_cast<int64_t>(after);
            best_at = static_cast<int64_t>(after);
            best = score(0, after, expected, m, distance);
        }
        // The backward exact search sees text only up to expected + m, so the last occurrence it
        // finds starts at or before expected.
        std::string_view head = text.substr(0, std::min(text.size(), expected + m));
        // For longer patterns only the forward exact match counts.
        if (pattern_fits(m)) {
            size_t before = bitap(head, pattern, 0, true);
            if (before != std::string_view::npos) {
                double s = score(0, before, expected, m, distance);
                if (s < best) {
                    best = s;
                    best_at = static_cast<int64_t>(before);
                }
            }
        }
    }

    // A fuzzy match must beat both the threshold and any exact match already found.
    const double limit = std::min(static_cast<double>(options.match_threshold), best);
    // Upper bound for the distance search, beyond any useful offset. It carries over from one
    // error count to the next, because more errors leave less room for distance.
    size_t bound = text.size() + m;
    for (size_t errors = 1; m && errors < m; errors++) {
        // At proximity 0 the score only grows with errors, so once it exceeds the limit no higher
        // count can pass. Pattern 4, limit 0.5: 2 errors give 0.5, and 3 give 0.75, which ends the
        // loop.
        if (score(errors, expected, expected, m, distance) > limit) break;
        // The widest distance from the expected place that still scores within the limit.
        size_t low = 0, mid = bound;
        // Binary search that keeps low within the limit and bound beyond it. Errors 1, pattern 4,
        // distance 1000, limit 0.5: 0.25 + p / 1000 <= 0.5 holds for p up to 250, where mid ends.
        while (low < mid) {
            if (score(errors, expected + mid, expected, m, distance) <= limit)
                low = mid;
            else
                bound = mid;
            mid = (bound - low) / 2 + low;
        }
        bound = mid;
        // The window lets a match start up to mid either side of expected and still hold m bytes,
        // clipped to the text.
        size_t from = expected > mid ? expected - mid : 0;
        size_t to = std::min(text.size(), expected + mid + m);
        if (!pattern_fits(m)) continue;
        // The hit is an offset within the window, hence from + hit below.
        size_t hit = bitap(text.substr(from, to - from), pattern, errors, true);
        if (hit == std::string_view::npos) continue;
        double s = score(errors, from + hit, expected, m, distance);
        if (s < best) {
            best = s;
            best_at = static_cast<int64_t>(from + hit);
        }
    }
    // An exact match found after expected but scoring above the limit is dropped here.
    return best_at >= 0 && best <= limit ? best_at : -1;
}

// Two shortcuts run before the scored search: an identical text matches at 0, and the pattern
// sitting exactly at expected matches there. An empty text is refused with a stderr message.
int64_t find_match(std::string_view text, std::string_view pattern, size_t expected,
                   const dmp_options &options)
{
    if (text.empty()) {
        fputs("Empty text for match.\n", stderr);
        return -1;
    }
    if (text == pattern) return 0;
    expected = std::min(expected, text.size());
    // substr clips at the end of the text, so a shorter remainder cannot equal the pattern.
    if (text.substr(expected, pattern.size()) == pattern) return static_cast<int64_t>(expected);
    // The scored search here always uses distance 1000.
    return match_near(text, pattern, expected, 1000, options);
}

} // namespace dmp

using namespace dmp;

namespace
{

std::string_view view(const char *text, size_t length)
{
    return std::string_view(text, length);
}

// Maps bitap's npos to a null pointer and any other offset to a pointer into the caller's text.
const char *at(const char *text, size_t offset)
{
    return offset == std::string_view::npos ? nullptr : text + offset;
}

// Null pointers and patterns over kMaxPattern bytes give null. Otherwise the result points at the
// match start in text, exact when errors is 0.
const char *search(const char *text, const char *pattern, size_t errors, size_t text_length,
                   size_t pattern_length, bool backward)
{
    if (!text || !pattern || !pattern_fits(pattern_length)) return nullptr;
    return at(text,
              bitap(view(text, text_length), view(pattern, pattern_length), errors, backward));
}

} // namespace

extern "C" {

double bitap_score(size_t errors, size_t location, size_t expected, size_t pattern_length,
                   int distance)
{
    return score(errors, location, expected, pattern_length, distance);
}

// Returns a pointer to the match inside text, or null. A null options pointer means the defaults.
const char *bitap_match_near(const char *text, const char *pattern, size_t expected, int distance,
                             size_t text_length, size_t pattern_length, const dmp_options *options)
{
    if (!text || !pattern) return nullptr;
    return guarded<const char *>(nullptr, [&] {
        int64_t hit = match_near(view(text, text_length), view(pattern, pattern_length), expected,
                                 distance, options_or_default(options));
        return hit < 0 ? nullptr : text + hit;
    });
}

// Lengths come from strlen, so both strings must be NUL-terminated.
const char *bitap_match_near_string(const char *text, const char *pattern, size_t expected,
                                    int distance, const dmp_options *options)
{
    if (!text || !pattern) return nullptr;
    return bitap_match_near(text, pattern, expected, distance, strlen(text), strlen(pattern),
                            options);
}

const char *bitap_find(const char *text, const char *pattern, size_t text_length,
                       size_t pattern_length)
{
    return search(text, pattern, 0, text_length, pattern_length, false);
}

const char *bitap_find_string(const char *text, const char *pattern)
{
    if (!text || !pattern) return nullptr;
    return bitap_find(text, pattern, strlen(text), strlen(pattern));
}

// Start of the last exact occurrence, found by the reversed scan.
const char *bitap_find_last(const char *text, const char *pattern, size_t text_length,
                            size_t pattern_length)
{
    return search(text, pattern, 0, text_length, pattern_length, true);
}

const char *bitap_find_last_string(const char *text, const char *pattern)
{
    if (!text || !pattern) return nullptr;
    return bitap_find_last(text, pattern, strlen(text), strlen(pattern));
}

// Start of the first match with at most errors mistakes. Such a match may be shorter or longer
// than the pattern.
const char *bitap_find_fuzzy(const char *text, const char *pattern, size_t errors,
                             size_t text_length, size_t pattern_length)
{
    return search(text, pattern, errors, text_length, pattern_length, false);
}

const char *bitap_find_fuzzy_string(const char *text, const char *pattern, size_t errors)
{
    if (!text || !pattern) return nullptr;
    return bitap_find_fuzzy(text, pattern, errors, strlen(text), strlen(pattern));
}

const char *bitap_find_fuzzy_last(const char *text, const char *pattern, size_t errors,
                                  size_t text_length, size_t pattern_length)
{
    return search(text, pattern, errors, text_length, pattern_length, true);
}

const char *bitap_find_fuzzy_last_string(const char *text, const char *pattern, size_t errors)
{
    if (!text || !pattern) return nullptr;
    return bitap_find_fuzzy_last(text, pattern, errors, strlen(text), strlen(pattern));
}

// Null inputs print a message and give -1. An empty text is likewise refused inside find_match.
int64_t dmp_find_match(const char *text, size_t text_length, const char *pattern,
                       size_t pattern_length, size_t expected, const dmp_options *options)
{
    if (!text || !pattern) {
        fputs("Invalid match request.\n", stderr);
        return -1;
    }
    return guarded<int64_t>(-1, [&] {
        return find_match(view(text, text_length), view(pattern, pattern_length), expected,
                          options_or_default(options));
    });
}

// Takes the distance from the options or their defaults and skips find_match's shortcuts, so an
// empty text is not refused here.
int64_t dmp_bitap_offset(const char *text, size_t text_length, const char *pattern,
                         size_t pattern_length, size_t expected, const dmp_options *options)
{
    if (!text || !pattern) return -1;
    const dmp_options &o = options_or_default(options);
    return guarded<int64_t>(-1, [&] {
        return match_near(view(text, text_length), view(pattern, pattern_length), expected,
                          o.match_distance, o);
    });
}

} // extern "C"
