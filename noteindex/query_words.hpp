// The filter entries a query word or tag stands for.
#pragma once

#include "noteindex/bloom.h"

#include <cstddef>
#include <string>
#include <vector>

namespace nidx
{

// A word or tag is present in a filter when all its entries are; one with
// no entries (nothing left after normalising) is present in every filter.
std::vector<std::string> word_entries(const char *word, size_t len, bloom_config cfg);
std::vector<std::string> tag_entries(const char *word, size_t len, bloom_config cfg);

} // namespace nidx
