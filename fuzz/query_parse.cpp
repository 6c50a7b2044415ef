// Fuzzes the query language (scanner, parser, word and tag tests) and the
// reading of filter blobs, which come from cache files on disk.
#include "noteindex/bloom.h"
#include "noteindex/note_text.h"
#include "noteindex/query.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

const bloom_config search_cfg{9728, 17, 0.0002f, false, false, true, true};

const bloom_filter *sample_note()
{
    static bloom_filter *note =
        bloom_from_text("Groceries: apple, berry #food 日本語 한국어 Café e-mail well-known ZZTAGZ",
                        static_cast<size_t>(-1), search_cfg);
    return note;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string query(reinterpret_cast<const char *>(data), size);
    const int result = nidx_query_match(sample_note(), query.c_str(), query.size(), search_cfg);
    if (result != 0 && result != 1) abort();

    bloom_filter *filter = bloom_deserialize(data, size);
    if (filter) {
        bloom_check(filter, "apple", 5);
        bloom_add(filter, "apple", 5);
        DString *blob = bloom_serialize(filter);
        if (!blob || blob->length != size) abort();
        d_string_free(blob, true);
        bloom_free(filter);
    }
    return 0;
}
