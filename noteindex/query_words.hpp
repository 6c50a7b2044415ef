// The filter entries a query word or tag stands for.
#pragma once

#include "noteindex/bloom.h"

#include <cstddef>
#include <string>
#include <vector>

namespace nidx
{

using entry_list = std::vector<std::string>;

// A word or tag is present in a filter when all the entries of one of its
// readings are (a stemmed index reads it as written and stemmed); a reading
// with no entries (nothing left after normalising) is present in every filter.
std::vector<entry_list> word_readings(const char *word, size_t len, bloom_config cfg);
std::vector<entry_list> tag_readings(const char *word, size_t len, bloom_config cfg);

} // namespace nidx
