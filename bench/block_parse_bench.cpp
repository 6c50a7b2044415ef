// Line classification and the block grammar over a long mixed document, and
// pairing with many open candidates in one paragraph.
#include <benchmark/benchmark.h>

#include <string>

#include "markup/block_parser.h"
#include "markup/lines.h"
#include "markup/token_pair.h"

namespace
{

// Builds the text from whole lines, picking line (i * 7 + i / 10) % 11 of kinds for line i. For
// example, i = 0 gives 0 (the paragraph), i = 1 gives 7 (the header) and i = 2 gives 14 % 11 = 3
// (the quote). The i / 10 term shifts the cycle by one every ten lines, so the order in which line
// kinds follow each other keeps changing across the document.
std::string mixed_document(int lines)
{
    const char *kinds[] = {"Para *a* [b](c) and `code`\n",
                           "\n",
                           "* item\n",
                           "> quote\n",
                           "    indented\n",
                           "| a | b |\n",
                           "|---|---|\n",
                           "# Head\n",
                           "1. one\n",
                           "Term\n",
                           ": definition\n"};
    std::string text;
    for (int i = 0; i < lines; i++)
        text += kinds[(i * 7 + i / 10) % std::size(kinds)];
    return text;
}

// Owns an engine over a copy of the text: the constructor creates its source and three stacks, and
// the destructor frees the same four. The {} initializer zeroes every other field.
struct engine_over {
    cvl_engine engine{};
    explicit engine_over(const std::string &text)
    {
        engine.source = d_string_new(text.c_str());
        engine.header_stack = stack_new(0);
        engine.table_stack = stack_new(0);
        engine.definition_block_stack = stack_new(0);
    }
    ~engine_over()
    {
        stack_free(engine.header_stack);
        stack_free(engine.table_stack);
        stack_free(engine.definition_block_stack);
        d_string_free(engine.source, true);
    }
};

void BM_TokenizeAndBlockParse(benchmark::State &state)
{
    engine_over e(mixed_document(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        // Each iteration tokenizes the whole source, from offset 0 to its length, and then runs
        // the block grammar over the resulting tree.
        token *root = cvl_tokenize_range(&e.engine, 0, e.engine.source->length, false);
        cvl_block_parse(&e.engine, root);
        // The tree is destroyed inside the loop, so memory does not pile up across iterations.
        token_destroy(root);
        // Setting the counts to zero empties the stacks but keeps their storage, so the next parse
        // starts from empty stacks, as a fresh engine would.
        e.engine.header_stack->count = 0;
        e.engine.table_stack->count = 0;
        e.engine.definition_block_stack->count = 0;
    }
    // Throughput counts the full source bytes once per iteration.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(e.engine.source->length));
}
BENCHMARK(BM_TokenizeAndBlockParse)->Arg(1000)->Arg(100000);

// Many unclosed "(" and closers that cannot pair with them.
void BM_PairLongRunOfOpenCandidates(benchmark::State &state)
{
    token_pair_table *table = token_pair_table_create();
    // Only the parenthesis rule has openers in the tree below. No bracket opener is ever created.
    token_pair_table_add(table, TOKEN_MARK_PAREN_LEFT, TOKEN_MARK_PAREN_RIGHT, TOKEN_SPAN_PAREN, 5);
    token_pair_table_add(table, TOKEN_MARK_BRACKET_LEFT, TOKEN_MARK_BRACKET_RIGHT,
                         TOKEN_SPAN_BRACKET, 5);
    // The openers stack is created once and reused by every match call.
    stack *openers = stack_new(0);
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Building the tree is kept out of the timing, so only token_pair_match is measured.
        state.PauseTiming();
        token *para = token_create(TOKEN_BLOCK_PARA, 0, 0);
        // Openers sit at even offsets 0, 2, … 2·(count−1), and closers start at 2·count, so every
        // closer follows every opener. With count = 5000, the closers start at offset 10000.
        for (int i = 0; i < count; i++)
            token_add_child(para, token_create(TOKEN_MARK_PAREN_LEFT, 2 * i, 1));
        for (int i = 0; i < count; i++)
            token_add_child(para, token_create(TOKEN_MARK_BRACKET_RIGHT, 2 * (count + i), 1));
        state.ResumeTiming();
        token_pair_match(para, table, openers, 0);
        state.PauseTiming();
        // Destroying the tree is also left untimed.
        token_destroy(para);
        state.ResumeTiming();
    }
    stack_free(openers);
    token_pair_table_destroy(table);
}
BENCHMARK(BM_PairLongRunOfOpenCandidates)->Arg(5000);

} // namespace
