// The whole parse pipeline over arbitrary text: lines, blocks, open/close
// decisions, pairing, emphasis and metadata. The first byte picks extension
// bits, the second a start offset for a range parse. Each input is parsed
// whole (kept by the engine), as a range (owned here) and again after a
// clear, so that the engine's records are built and freed repeatedly. Every
// tree must be structurally sound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "markup/engine.h"
#include "token_tree_check.hpp"

namespace
{

const unsigned long extension_choices[] = {
    0,
    EXT_COMPATIBILITY,
    EXT_NOTES,
    EXT_SMART,
    EXT_NOTES | EXT_CRITIC,
    EXT_SKIP_METADATA,
    EXT_SMART | EXT_NOTES | EXT_CRITIC,
    EXT_COMPATIBILITY | EXT_NOTES | EXT_CRITIC,
    EXT_SMART | EXT_NOTES | EXT_SKIP_METADATA,
};

void check_tree(const token *root)
{
    std::string breach = token_tree_check::first_breach(root);
    if (breach.empty()) breach = token_tree_check::emphasis_left(root);
    if (breach.empty()) return;
    std::fprintf(stderr, "%s\n", breach.c_str());
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    unsigned long extensions = extension_choices[data[0] % std::size(extension_choices)];
    size_t start = data[1];
    DString *source = d_string_new(nullptr);
    d_string_append_bytes(source, reinterpret_cast<const char *>(data + 2), size - 2);
    cvl_engine *engine = cvl_engine_from_dstring(source, extensions);
    if (!engine) {
        d_string_free(source, true);
        return 0;
    }
    cvl_engine_parse_all(engine);
    check_tree(engine->root);

    token *range = cvl_engine_parse_range(engine, start, static_cast<size_t>(-1));
    check_tree(range);
    token_chain_destroy(range);

    cvl_engine_parse_all(engine);
    cvl_engine_clear(engine);
    cvl_engine_destroy(engine, true);
    return 0;
}
