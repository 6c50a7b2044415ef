// Drives random edits through the replace pipeline and checks, after each,
// what must stay true of any text, valid UTF-8 or not and NULs included: the
// kept counts equal a full count, cached conversions equal uncached ones, and
// the scanners and boundary functions read nothing outside the text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editing/vx_count.h"
#include "editing/vx_count_bytes.hpp"
#include "editing/vx_replace.h"
#include "editing/vx_scan.h"
#include "editing/vx_utf16.h"
#include "editing/vx_utf16_bytes.hpp"

namespace
{

constexpr size_t kMaxLength = 1 << 12;

// The full count of a text that may hold NULs is the context's own recount.
void check_counts(const Vexlo *ctx)
{
    const DString *text = vx_text(ctx);
    uint64_t c, w, l, p;
    vexlo::count_bytes(text->text, text->length, &c, &w, &l, &p);
    if (c != static_cast<uint64_t>(vx_char_count(ctx)) ||
        w != static_cast<uint64_t>(vx_word_count(ctx)) ||
        l != static_cast<uint64_t>(vx_line_count(ctx)) ||
        p != static_cast<uint64_t>(vx_para_count(ctx)))
        abort();
}

void check_conversions(Vexlo *ctx, FuzzedDataProvider &data)
{
    const DString *text = vx_text(ctx);
    uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, text->length);
    uint64_t length = data.ConsumeIntegralInRange<uint64_t>(0, text->length - location);
    range cached, uncached;
    vx_char_range_from_byte_range(ctx, &cached, location, length);
    vx_byte_range_to_utf16(text->text, &uncached, location, length);
    if (!vx_range_equal(cached, uncached)) abort();

    uint64_t units = vx_utf16_length(text->text, text->length);
    uint64_t char_location = data.ConsumeIntegralInRange<uint64_t>(0, units);
    uint64_t char_length = data.ConsumeIntegralInRange<uint64_t>(0, units - char_location);
    vx_disable_options(ctx, SMART_DISPLAY_COPY); // the copy's length differs for invalid UTF-8
    vx_byte_range_from_char_range(ctx, char_location, char_length, &cached);
    vx_enable_options(ctx, SMART_DISPLAY_COPY);
    uncached = vexlo::utf16_range_to_bytes(text->text, text->length, char_location, char_length);
    if (!vx_range_equal(cached, uncached)) abort();
}

// Scanners and boundaries over an exact-size copy, so that the sanitizer
// sees any read past the terminating NUL.
void check_readers(const Vexlo *ctx, FuzzedDataProvider &data)
{
    const DString *text = vx_text(ctx);
    char *copy = static_cast<char *>(malloc(text->length + 1));
    memcpy(copy, text->text, text->length + 1);
    uint64_t position = data.ConsumeIntegralInRange<uint64_t>(0, text->length);
    uint64_t length = data.ConsumeIntegralInRange<uint64_t>(0, text->length - position);

    size_t (*const scanners[])(const char *) = {
        vx_scan_atx_level,  vx_scan_atx_line,     vx_scan_blank_line,    vx_scan_line_rest,
        vx_scan_list_line,  vx_is_bullet,         vx_scan_enumerator,    vx_scan_whitespace,
        vx_scan_meta_start, vx_scan_meta_key,     vx_scan_indent,        vx_scan_table_line,
        vx_scan_pipe_line,  vx_scan_quote_marker, vx_scan_quote_markers, vx_scan_quote_line,
    };
    for (auto scan : scanners)
        if (scan(copy + position) > text->length - position + 1) abort();

    vx_line_range(copy, position, length);
    vx_word_range(copy, position, length);
    vx_paragraph_range(copy, position, length);
    vx_previous_paragraph_location(copy, position, length);
    vx_next_paragraph_location(copy, position, length);
    vx_next_unindented_break(copy, position);
    free(vx_next_enumerator(copy + position));
    free(copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    std::string initial = data.ConsumeRandomLengthString(kMaxLength);
    Vexlo *ctx = vx_new(initial.data(), initial.size(), SMART_COUNT);
    while (data.remaining_bytes() > 0) {
        uint64_t length = vx_byte_length(ctx);
        uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, length);
        uint64_t replaced = data.ConsumeIntegralInRange<uint64_t>(0, length - location);
        std::string inserted = data.ConsumeRandomLengthString(16);
        if (length + inserted.size() > kMaxLength) inserted.clear();
        vx_replace(ctx, location, replaced, inserted.data(), inserted.size());
        check_counts(ctx);
        check_conversions(ctx, data);
        check_readers(ctx, data);
    }
    vx_free(ctx, 1);
    return 0;
}
