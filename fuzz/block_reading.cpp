// The blocks read without the inline passes against those of the whole
// parse, as the editing library reads them: the innermost block at a place,
// through the blocks that hold other blocks, and the code and HTML blocks
// anywhere among the blocks. The first byte picks extension bits; the rest
// is the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "editing/vx_dialect.hpp"
#include "markup/block_parser.h"
#include "markup/engine.h"
#include "markup/extensions.h"
#include "markup/token_types.h"
#include "markup/token_walk.hpp"

namespace
{

const unsigned long extension_choices[] = {
    0,
    EXT_COMPATIBILITY,
    EXT_NOTES,
    EXT_SKIP_METADATA,
    EXT_NOTES | EXT_CRITIC,
    EXT_SMART | EXT_NOTES | EXT_CRITIC,
    EXT_COMPATIBILITY | EXT_NOTES | EXT_CRITIC,
    EXT_NOTES | EXT_CRITIC | EXT_SKIP_METADATA,
};

bool is_block(const token *t)
{
    return t->type >= TOKEN_BLOCK_BLOCKQUOTE && t->type <= TOKEN_BLOCK_TOC;
}

void add(std::string &out, const token *t)
{
    out += std::to_string(t->type) + ":" + std::to_string(t->start) + "+" + std::to_string(t->len) +
           " ";
}

// Both readings of the tree under root, which is destroyed.
std::string readings(token *root)
{
    std::string nesting, literal;
    if (!root) return nesting;
    corvelle::walk_tokens(root->child, [&](token *t) {
        if (!is_block(t)) return false;
        add(nesting, t);
        return vx_holds_blocks(t->type);
    });
    corvelle::walk_tokens(root->child, [&](token *t) {
        if (t->type == TOKEN_BLOCK_CODE_FENCED || t->type == TOKEN_BLOCK_CODE_INDENTED ||
            t->type == TOKEN_BLOCK_HTML) {
            add(literal, t);
            return false;
        }
        return is_block(t);
    });
    token_chain_destroy(root);
    return nesting + "| " + literal;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const unsigned long extensions =
        extension_choices[data[0] % (sizeof extension_choices / sizeof *extension_choices)];
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    cvl_engine *whole = cvl_engine_from_text(text.c_str(), extensions);
    cvl_engine *blocks = cvl_engine_from_text(text.c_str(), extensions);
    if (whole && blocks) {
        const std::string expected =
            readings(cvl_engine_parse_range(whole, 0, static_cast<size_t>(-1)));
        if (readings(cvl_engine_parse_blocks(blocks)) != expected) {
            std::fprintf(stderr, "blocks alone read otherwise than the whole parse\n");
            __builtin_trap();
        }
    }
    cvl_engine_destroy(whole, true);
    cvl_engine_destroy(blocks, true);
    return 0;
}
