// Counting a context's text, which may hold NULs: the context takes a NUL
// like any other byte, so its counts run over the byte length and a NUL
// counts by its character class, where the plain-string count stops.
#ifndef JW_EDITING_VX_COUNT_BYTES_HPP
#define JW_EDITING_VX_COUNT_BYTES_HPP

#include <cstdint>

namespace vexlo
{
// vx_count_text over exactly length bytes of text.
void count_bytes(const char *text, uint64_t length, uint64_t *characters, uint64_t *words,
                 uint64_t *lines, uint64_t *paragraphs);
} // namespace vexlo

#endif
