// Expansion keys: the trigger table, the tree of reversed keys, and the
// JSON expansion files that fill them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "editing/tst.h"
#include "editing/vx_c_locale.hpp"
#include "editing/vx_expansion.h"
#include "markup/core/char_class.h"

namespace
{
// Distances before the caret that the trigger table records: 0 to 3.
constexpr size_t recorded_distances = 4;

// Byte at distance k before the caret gets bit 2k, or bit 2k + 1 when the
// key is complete there (it is the key's first byte). With the delimiter
// rule the key ends one byte before the caret, and every separator may
// stand at distance 0.
void mark_triggers(Vexlo *ctx, const char *key, size_t length)
{
    size_t delimiter = (ctx->options & REQUIRE_DELIMITER) ? 1 : 0;
    if (delimiter) {
        for (unsigned byte = 0; byte < 256; byte++)
            if (char_is_whitespace_line_ending_or_punctuation(static_cast<unsigned char>(byte)))
                ctx->triggers[byte] |= 1;
    }
    for (size_t j = 0; j < length && j + delimiter < recorded_distances; j++) {
        size_t distance = j + delimiter;
        bool first_byte = j == length - 1;
        auto byte = static_cast<unsigned char>(key[length - 1 - j]);
        ctx->triggers[byte] |= static_cast<unsigned char>(1u << (2 * distance + first_byte));
    }
}

const std::string *string_member(const nlohmann::json &entry, const char *name)
{
    auto found = entry.find(name);
    if (found == entry.end() || !found->is_string()) return nullptr;
    return &found->get_ref<const std::string &>();
}
} // namespace

bool vx_add_trigger(Vexlo *ctx, const char *key, const char *expansion)
{
    if (!ctx || !key || !expansion || !*key) return false;
    char *copy = strdup(expansion);
    if (!copy) return false;
    mark_triggers(ctx, key, strlen(key));
    if (vx_tst_insert_reversed(&ctx->expansions, key, copy)) return true;
    free(copy);
    return false;
}

void vx_load_expansions_string(Vexlo *ctx, const char *json)
{
    if (!ctx || !json) return;
    try {
        // The parser skips one leading byte-order mark, and only one.
        nlohmann::json document = [&] {
            const vx_c_locale_scope c_locale;
            return nlohmann::json::parse(std::string_view(json), nullptr, false);
        }();
        if (document.is_discarded()) {
            fputs("Invalid JSON...\n", stderr);
            return;
        }
        if (!document.is_object()) return;
        auto list = document.find("expansions");
        if (list == document.end() || !list->is_array()) return;
        for (const auto &entry : *list) {
            if (!entry.is_object()) continue;
            const std::string *key = string_member(entry, "key");
            const std::string *expansion = string_member(entry, "expansion");
            if (key && expansion) vx_add_trigger(ctx, key->c_str(), expansion->c_str());
        }
    } catch (const std::exception &) {
        // Out of memory while reading: the entries added so far stay.
    }
}

void vx_load_expansions_file(Vexlo *ctx, const char *path)
{
    if (!ctx || !path) return;
    std::unique_ptr<FILE, int (*)(FILE *)> file(fopen(path, "r"), fclose);
    if (!file) return;
    std::string contents;
    try {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, file.get())) > 0)
            contents.append(chunk, n);
    } catch (const std::bad_alloc &) {
        return;
    }
    vx_load_expansions_string(ctx, contents.c_str());
}
