// Tokenizes, classifies, block-parses and pairs arbitrary text. The first
// byte picks extension bits. A parse that fed at least one line must never
// report "Parser failed to successfully parse.", so standard error is
// captured around each parse and checked. The tree must stay sound after the
// block parse and after each pairing run.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/bare_engine.hpp"
#include "markup/block_parser.h"
#include "markup/extensions.h"
#include "markup/lines.h"
#include "markup/token_pair.h"
#include "token_tree_check.hpp"

namespace
{

const unsigned long extension_choices[] = {0,
                                           EXT_COMPATIBILITY,
                                           EXT_NOTES,
                                           EXT_SKIP_METADATA,
                                           EXT_NOTES | EXT_CRITIC,
                                           EXT_COMPATIBILITY | EXT_NOTES};

void check_tree(const token *root)
{
    const std::string breach = token_tree_check::first_breach(root);
    if (breach.empty()) return;
    std::fprintf(stderr, "%s\n", breach.c_str());
    __builtin_trap();
}

struct pair_row {
    uint16_t opener, closer, pair, options;
};

// The engine's four tables, in the order the engine runs them.
const pair_row pair_rows[][15] = {
    {{85, 86, 98, 5},
     {87, 88, 99, 5},
     {89, 90, 100, 5},
     {91, 93, 102, 5},
     {94, 95, 101, 5},
     {96, 97, 103, 5}},
    {{167, 168, 169, 5}},
    {{135, 136, 107, 5},
     {140, 136, 111, 5},
     {138, 136, 109, 5},
     {139, 136, 110, 5},
     {137, 136, 108, 5},
     {142, 136, 113, 5},
     {141, 136, 112, 5},
     {143, 144, 117, 5},
     {145, 146, 105, 5},
     {147, 148, 127, 5},
     {152, 152, 106, 6},
     {170, 171, 116, 5},
     {172, 173, 116, 5},
     {174, 174, 116, 5},
     {175, 175, 116, 5}},
    {{129, 129, 124, 0},
     {130, 130, 126, 0},
     {152, 164, 120, 3},
     {158, 158, 118, 5},
     {159, 159, 119, 5},
     {180, 180, 123, 4},
     {181, 181, 122, 4},
     {208, 209, 114, 4},
     {207, 209, 121, 4}},
};

// Standard error of one call, through a scratch file.
class stderr_capture
{
  public:
    stderr_capture() : file(std::tmpfile()) {}
    std::string around(void (*call)(cvl_engine *, token *), cvl_engine *engine, token *root)
    {
        if (file == nullptr) abort(); // nothing could be checked
        std::fflush(stderr);
        const int saved = dup(2);
        std::rewind(file);
        if (ftruncate(fileno(file), 0) != 0) abort();
        dup2(fileno(file), 2);
        call(engine, root);
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        std::string text(256, '\0');
        std::rewind(file);
        text.resize(std::fread(text.data(), 1, text.size(), file));
        return text;
    }

  private:
    FILE *file;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    static stderr_capture capture;

    fuzz_support::bare_engine bare(extension_choices[data[0] % std::size(extension_choices)],
                                   reinterpret_cast<const char *>(data + 1), size - 1);
    cvl_engine &engine = bare.engine;

    token *root = cvl_tokenize_range(&engine, 0, engine.source->length, data[0] & 0x80);
    if (root != nullptr) {
        const bool fed = root->child != nullptr;
        const std::string said = capture.around(cvl_block_parse, &engine, root);
        if (fed && said.find("Parser failed to successfully parse.") != std::string::npos) abort();
        check_tree(root);

        stack *openers = stack_new(0);
        for (const auto &rows : pair_rows) {
            token_pair_table *table = token_pair_table_create();
            for (const pair_row &row : rows)
                if (row.pair != 0)
                    token_pair_table_add(table, row.opener, row.closer, row.pair, row.options);
            token_pair_match(root, table, openers, 0);
            if (openers->count != 0) abort();
            check_tree(root);
            token_pair_table_destroy(table);
        }
        stack_free(openers);
        token_destroy(root);
    }
    return 0;
}
