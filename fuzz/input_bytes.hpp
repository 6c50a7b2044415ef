// The fuzzer's input read as a series of choices. Past the end every pick is
// the first choice, so any input, however short, builds a finished document.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz_support
{

struct Bytes {
    const uint8_t *data;
    size_t size, at = 0;
    bool more() const { return at < size; }
    unsigned pick(unsigned n) { return at < size ? data[at++] % n : 0; }
};

} // namespace fuzz_support
