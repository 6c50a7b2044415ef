// The diff, match and patch algorithms work on vectors of std::string; the
// linked lists of the C interface are converted at its edge.
#ifndef JW_EDITING_DMP_INTERNAL_HPP
#define JW_EDITING_DMP_INTERNAL_HPP

#include "editing/dmp.h"

#include <chrono>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace dmp
{

// Runs body at the C boundary: an allocation failure becomes the fallback.
template <class R, class F> R guarded(R fallback, F &&body)
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return fallback;
    }
}

struct Diff {
    int op;
    std::string text;
};
using Diffs = std::vector<Diff>;

struct Patch {
    Diffs diffs;
    uint64_t start1 = 0, start2 = 0, length1 = 0, length2 = 0;
};
using Patches = std::vector<Patch>;

// When the bisection gives up; a default-made deadline never passes.
class Deadline
{
  public:
    Deadline() = default;
    explicit Deadline(double seconds);
    bool passed() const;

  private:
    bool limited_ = false;
    std::chrono::steady_clock::time_point at_;
};

constexpr double kDefaultTimeout = 1.0;
const dmp_options &default_options();
const dmp_options &options_or_default(const dmp_options *options);

// Conversions between the C lists and the vectors.
Diffs diffs_from_list(const dmp_diff *list);
dmp_diff *list_from_diffs(const Diffs &diffs);
Patch patch_from_node(const dmp_patch *node);
Patches patches_from_list(const dmp_patch *list);
dmp_patch *node_from_patch(const Patch &patch);
dmp_patch *list_from_patches(const Patches &patches);
char *copy_text(std::string_view text);

size_t common_prefix(std::string_view a, std::string_view b);
size_t common_suffix(std::string_view a, std::string_view b);
// The common prefix, then the common suffix of what follows it.
struct Affixes {
    size_t prefix, suffix;
};
Affixes common_affixes(std::string_view a, std::string_view b);
// Offset of needle in hay from `from`, or npos; linear time.
size_t find(std::string_view hay, std::string_view needle, size_t from = 0);
bool is_continuation(unsigned char c);

Diffs diff_main(std::string_view text1, std::string_view text2, const Deadline &deadline);
Diffs diff_compute(std::string_view text1, std::string_view text2, const Deadline &deadline);
Diffs diff_bisect(std::string_view text1, std::string_view text2, const Deadline &deadline);
Diffs diff_bisect_split(std::string_view text1, std::string_view text2, size_t x, size_t y,
                        const Deadline &deadline);
bool half_match(std::string_view text1, std::string_view text2, const Deadline &deadline,
                dmp_half_match &out);
bool half_match_at(std::string_view long_text, std::string_view short_text, size_t seed_start,
                   const Deadline &deadline, dmp_half_match &out);
// main, merge clean-up and UTF-8 repair: the diff every caller wants.
Diffs diff_texts(std::string_view text1, std::string_view text2, const Deadline &deadline);

void merge_runs(Diffs &diffs);
void drop_trivial_equalities(Diffs &diffs);
void shift_to_boundaries(Diffs &diffs);
void keep_utf8_whole(Diffs &diffs);
// Every lead byte followed by its continuation bytes, and no stray ones.
bool whole_characters(std::string_view text);
int boundary_score(std::string_view left, std::string_view right);
bool blank_line_start(std::string_view text);
bool blank_line_end(std::string_view text);

std::string text1_of(const Diffs &diffs);
std::string text2_of(const Diffs &diffs);
// The location in text2 of a location in text1. Text inserted right at it
// comes before the result, or after it when before_insertion.
size_t x_index(const Diffs &diffs, size_t location, bool before_insertion = false);
size_t levenshtein(const Diffs &diffs);

// Match: offsets, or -1 when nothing scores within the limit.
int64_t find_match(std::string_view text, std::string_view pattern, size_t expected,
                   const dmp_options &options);
int64_t match_near(std::string_view text, std::string_view pattern, size_t expected, int distance,
                   const dmp_options &options);

Patches make_patches(std::string_view text1, const Diffs &diffs, const dmp_options &options);
void add_context(Patch &patch, std::string_view text, const dmp_options &options);
void split_max(Patches &patches, const dmp_options &options);
std::string add_padding(Patches &patches, const dmp_options &options);
std::string apply_patches(const Patches &patches, const std::string &original, bool &all_applied,
                          const dmp_options &options);
void compact(Patches &patches);

} // namespace dmp

#endif
