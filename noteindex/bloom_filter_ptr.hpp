// An owning pointer to a bloom filter, freed with bloom_free.
#ifndef JW_NOTEINDEX_BLOOM_FILTER_PTR_HPP
#define JW_NOTEINDEX_BLOOM_FILTER_PTR_HPP

#include <memory>

#include "noteindex/bloom.h"

namespace nidx
{
struct filter_deleter {
    void operator()(bloom_filter *f) const { bloom_free(f); }
};
using filter_ptr = std::unique_ptr<bloom_filter, filter_deleter>;
} // namespace nidx

#endif
