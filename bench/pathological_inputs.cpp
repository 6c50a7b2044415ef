// Parse plus HTML export of generated inputs that could make the engine's time
// grow faster than the input: unclosed and nested delimiters, many
// definitions, deep containers, wide tables, long lines. Every family runs at
// two sizes, the second twice the first; the time should at most double too.
#include <benchmark/benchmark.h>

#include <string>

#include "markup/api.h"

namespace
{

constexpr unsigned long all_extensions = EXT_NOTES | EXT_SMART | EXT_CRITIC;

void export_html(benchmark::State &state, const std::string &text,
                 unsigned long extensions = all_extensions)
{
    for (auto _ : state) {
        DString *html = cvl_text_convert_to_data(text.c_str(), extensions, OUT_HTML, 0, nullptr);
        benchmark::DoNotOptimize(html);
        d_string_free(html, true);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

std::string repeat(const std::string &piece, int64_t times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<size_t>(times));
    for (int64_t i = 0; i < times; i++)
        text += piece;
    return text;
}

// One paragraph of a piece repeated, for the inline delimiter families.
void BM_RepeatedPiece(benchmark::State &state, const char *piece)
{
    export_html(state, repeat(piece, state.range(0)) + "\n");
}
#define PIECE(name, piece)                                                                         \
    BENCHMARK_CAPTURE(BM_RepeatedPiece, name, piece)                                               \
        ->Arg(5000)                                                                                \
        ->Arg(10000)                                                                               \
        ->Unit(benchmark::kMillisecond)

PIECE(unclosed_bracket, "[a");
PIECE(unclosed_image, "![a");
PIECE(unclosed_footnote, "[^a");
PIECE(unclosed_citation, "[#a");
PIECE(unclosed_parenthesis, "[a](");
PIECE(links, "[a](/u) ");
// No blank between links: each destination is read up to its parenthesis,
// not along the whole run of visible characters after it.
PIECE(links_without_blanks, "[a](/u)");
PIECE(images_without_blanks, "![a](/u)");
PIECE(autolinks_without_blanks, "<http://a>");
PIECE(reference_links, "[a][b] ");
PIECE(alternating_emphasis, "*_");
PIECE(strong_openers, "**a");
PIECE(unclosed_critic_openers, "{++a{--b{>>c{==d");
PIECE(unclosed_substitution, "{~~a~>");
PIECE(angle_brackets, "<a");
PIECE(ampersands, "&a");
PIECE(html_comment_openers, "<!-- a");
PIECE(dollars, "$a");
PIECE(quotes, "'a\" ");
PIECE(autolink_openers, "<http://a");
// A lone backtick under a growing run of unclosed parentheses, with code
// spans pairing above them.
PIECE(code_spans_over_parentheses, "`(`");

// Many CriticMarkup changes in one paragraph, written accepted and rejected.
void BM_CriticChanges(benchmark::State &state, unsigned long extensions)
{
    export_html(state, repeat("a{++b++}{--c--}{~~d~>e~~} ", state.range(0)) + "\n", extensions);
}
BENCHMARK_CAPTURE(BM_CriticChanges, accepted, EXT_CRITIC | EXT_CRITIC_ACCEPT)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CriticChanges, rejected, EXT_CRITIC | EXT_CRITIC_REJECT)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// Nested brackets: n openers, a word, n closers.
void BM_NestedBrackets(benchmark::State &state, const char *open, const char *close)
{
    export_html(state, repeat(open, state.range(0)) + "a" + repeat(close, state.range(0)) + "\n");
}
#define NESTED(name, open, close, small)                                                           \
    BENCHMARK_CAPTURE(BM_NestedBrackets, name, open, close)                                        \
        ->Arg(small)                                                                               \
        ->Arg(2 * (small))                                                                         \
        ->Unit(benchmark::kMillisecond)

NESTED(brackets, "[", "]", 400);
NESTED(links, "[", "](/u)", 400);
NESTED(emphasis, "*a ", " a*", 400);
NESTED(additions, "{++", "++}", 400);
// Without metadata no variable makes a key of its text.
NESTED(metadata_variables, "[%", "]", 400);
// Inline notes are written from their list, so no depth limit holds their
// nesting; each one's text holds all the notes inside it.
NESTED(inline_footnotes, "[^", "]", 8000);
NESTED(inline_glossary, "[?(a) ", "]", 8000);
NESTED(angle_brackets_in_inline_footnotes, "<[^", ">]", 8000);
NESTED(inline_citations, "[#", "]", 8000);

// The same with a note of the kind defined, so that every reference looks
// for its key.
void BM_NestedDefined(benchmark::State &state, const char *open, const char *close,
                      const char *definition)
{
    export_html(state, repeat(open, state.range(0)) + "a" + repeat(close, state.range(0)) + "\n\n" +
                           definition + "\n");
}
#define NESTED_DEFINED(name, open, close, definition, small)                                       \
    BENCHMARK_CAPTURE(BM_NestedDefined, name, open, close, definition)                             \
        ->Arg(small)                                                                               \
        ->Arg(2 * (small))                                                                         \
        ->Unit(benchmark::kMillisecond)

NESTED_DEFINED(footnotes, "[^", "]", "[^x]: def", 8000);
NESTED_DEFINED(citations, "[#", "]", "[#x]: def", 8000);
NESTED_DEFINED(glossary, "[?(a) ", "]", "[?x]: def", 8000);

// Links nested far past the writers' depth limit, which write only the
// outer ones: the glossary terms of a link's text are looked for once, by
// the outermost link, not again by every link inside it.
NESTED(links_past_depth_limit, "[", "](/u)", 20000);

void BM_NestedLinksWithTerms(benchmark::State &state)
{
    const int64_t n = state.range(0);
    export_html(state, repeat("[term ", n) + "a" + repeat("](/u)", n) + "\n\n[?term]: a word\n");
}
BENCHMARK(BM_NestedLinksWithTerms)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Terms "a", "a w", "a w w", ... as many as the square root of the text
// allows, over text of words w.
std::string terms_over_words(size_t bytes, const std::string &word)
{
    std::string text;
    std::string term = "a";
    for (size_t i = 1; 4 * i * i <= bytes / 2; i++, term += " " + word)
        text += "[>" + term + "]: T\n";
    text += "\n";
    text += repeat(word + " ", static_cast<int64_t>((bytes - text.size()) / (word.size() + 1)));
    return text + "\n";
}

// Terms nested in each other ("a", "a a", "a a a", ...): every word ends as
// many terms as there are, yet tagging passes over the text once.
void BM_NestedTerms(benchmark::State &state)
{
    export_html(state, terms_over_words(static_cast<size_t>(state.range(0)), "a"));
}
BENCHMARK(BM_NestedTerms)->Arg(64 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond);

// Terms "a", "a aa", "a aa aa", ... over words "aa": at every word's end each
// term but the first ends there too, starting inside the word.
void BM_TermsStartingInsideWords(benchmark::State &state)
{
    export_html(state, terms_over_words(static_cast<size_t>(state.range(0)), "aa"));
}
BENCHMARK(BM_TermsStartingInsideWords)->Arg(256 << 10)->Unit(benchmark::kMillisecond);

// Terms "a", "a a", ... up to 250 words, inside paragraphs of one long term
// that never completes: no match settles, and at every word's end all but
// the shortest terms start inside the last match found.
void BM_TermsInsideAnOpenTerm(benchmark::State &state)
{
    const int64_t words = 4000;
    std::string text;
    std::string term = "a";
    for (int i = 1; i <= 250; i++, term += " a")
        text += "[>" + term + "]: T\n";
    text += "[>b" + repeat(" a", words) + " q]: T\n\n";
    std::string paragraph = "b" + repeat(" a", words) + "\n\n";
    text += repeat(paragraph, state.range(0) / static_cast<int64_t>(paragraph.size()));
    export_html(state, text);
}
BENCHMARK(BM_TermsInsideAnOpenTerm)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// A block quote nested n deep on one line.
void BM_NestedQuote(benchmark::State &state)
{
    export_html(state, std::string(static_cast<size_t>(state.range(0)), '>') + " a\n");
}
BENCHMARK(BM_NestedQuote)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

// One line of list markers n bytes long, "- - - ... a": every level of the
// nested list, up to the nesting limit, reads the rest of the line again.
void BM_NestedListMarkers(benchmark::State &state)
{
    export_html(state, repeat("- ", state.range(0) / 2) + "a\n");
}
BENCHMARK(BM_NestedListMarkers)->Arg(128 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond);

// A quote or list nested a thousand deep on its first line, then n bytes of
// short lines that only continue its innermost paragraph: no level should
// carry them along again.
void BM_LazyLinesAfterDeepContainer(benchmark::State &state, const char *level)
{
    export_html(state, repeat(level, 1000) + "a\n" + repeat("x\n", state.range(0) / 2));
}
BENCHMARK_CAPTURE(BM_LazyLinesAfterDeepContainer, quote, "> ")
    ->Arg(64 << 10)
    ->Arg(128 << 10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LazyLinesAfterDeepContainer, list, "- ")
    ->Arg(64 << 10)
    ->Arg(128 << 10)
    ->Unit(benchmark::kMillisecond);

// Backtick runs of every length up to n, each followed by a letter, so that
// no run finds a closer; n and n times the square root of two, which doubles
// the text. Then runs of cycling lengths, which do pair.
void BM_BacktickRuns(benchmark::State &state)
{
    std::string text;
    for (int64_t i = 1; i <= state.range(0); i++)
        text += std::string(static_cast<size_t>(i), '`') + "a";
    export_html(state, text + "\n");
}
BENCHMARK(BM_BacktickRuns)->Arg(300)->Arg(424)->Unit(benchmark::kMillisecond);

void BM_BacktickRunsCycling(benchmark::State &state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); i++)
        text += std::string(static_cast<size_t>(i % 40 + 1), '`') + "a";
    export_html(state, text + "\n");
}
BENCHMARK(BM_BacktickRunsCycling)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Unclosed backtick runs of every length from 2 up to the square root of the
// size, then single backticks pairing in twos above them: a single one that
// opens must not pass over all the runs of other lengths.
void BM_SingleBackticksOverRunsOfEveryLength(benchmark::State &state)
{
    const auto size = static_cast<size_t>(state.range(0));
    std::string text;
    for (size_t len = 2; (len - 1) * (len - 1) <= size; len++)
        text += std::string(len, '`') + "a";
    while (text.size() < size)
        text += "`a";
    export_html(state, text + "\n");
}
BENCHMARK(BM_SingleBackticksOverRunsOfEveryLength)
    ->Arg(1 << 20)
    ->Arg(2 << 20)
    ->Unit(benchmark::kMillisecond);

// Block families: one line (or small block) per index.
void BM_Blocks(benchmark::State &state, std::string (*line)(int64_t))
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); i++)
        text += line(i);
    export_html(state, text);
}
#define BLOCKS(name, small, lambda)                                                                \
    BENCHMARK_CAPTURE(BM_Blocks, name, lambda)                                                     \
        ->Arg(small)                                                                               \
        ->Arg(2 * (small))                                                                         \
        ->Unit(benchmark::kMillisecond)

// Nested containers, one level per index; the nested lines grow with the
// depth, so the text grows with its square and 4x the time is linear.
BLOCKS(nested_quote_lines, 200,
       [](int64_t i) { return std::string(static_cast<size_t>(i + 1), '>') + " a\n"; });
BLOCKS(nested_lists, 200,
       [](int64_t i) { return std::string(static_cast<size_t>(4 * i), ' ') + "* a\n"; });
BLOCKS(nested_lists_tabs, 200,
       [](int64_t i) { return std::string(static_cast<size_t>(i), '\t') + "* a\n"; });
BLOCKS(long_list, 5000, [](int64_t) { return std::string("* item\n"); });
BLOCKS(loose_list, 5000, [](int64_t) { return std::string("1. item\n\n"); });
BLOCKS(footnotes, 2000, [](int64_t i) {
    const std::string n = std::to_string(i);
    return "Text[^f" + n + "].\n\n[^f" + n + "]: Note " + n + ".\n\n";
});
BLOCKS(inline_footnotes, 2000,
       [](int64_t i) { return "Text[^note " + std::to_string(i) + "].\n\n"; });
BLOCKS(citations, 2000, [](int64_t i) {
    const std::string n = std::to_string(i);
    return "Text[#c" + n + "].\n\n[#c" + n + "]: Source " + n + ".\n\n";
});
BLOCKS(glossary, 2000, [](int64_t i) {
    const std::string n = std::to_string(i);
    return "Text[?g" + n + "].\n\n[?g" + n + "]: Term " + n + ".\n\n";
});
BLOCKS(abbreviations, 1000, [](int64_t i) {
    const std::string n = std::to_string(i);
    return "[>ab" + n + "]: Abbreviation " + n + "\n\nUse ab" + n + " here.\n\n";
});
BLOCKS(link_definitions_one_use, 2000,
       [](int64_t i) { return "[l" + std::to_string(i) + "]: /u\n\nSee [l0] and [x].\n\n"; });
BLOCKS(equal_headers, 2000, [](int64_t) { return std::string("# Same\n\nText [Same].\n\n"); });
BLOCKS(table_rows, 5000, [](int64_t i) {
    return i == 0 ? std::string("| a | b |\n|---|---|\n") : std::string("| *x* | y |\n");
});
BLOCKS(definition_list, 2000, [](int64_t) { return std::string("Term\n: definition\n\n"); });
// Definitions without a term, whose content is parsed again and dissolved
// into a paragraph: among many headers, and each holding a setext header.
BLOCKS(termless_definitions_among_headers, 10000,
       [](int64_t) { return std::string("# Section\n\n: a\n\n"); });
BLOCKS(termless_definitions_of_setext_headers, 20000,
       [](int64_t) { return std::string(": a\n    ---\n\n"); });
// Paragraphs that open a comment and never close it, between lines of
// blanks, which do not end a comment.
BLOCKS(unclosed_comment_paragraphs, 8000, [](int64_t) { return std::string("<!-- todo\n \n"); });

// A table of one header row and one body row with many columns.
void BM_TableColumns(benchmark::State &state)
{
    std::string head = "|";
    std::string rule = "|";
    std::string row = "|";
    for (int64_t i = 0; i < state.range(0); i++) {
        head += " h |";
        rule += "---|";
        row += " *c* |";
    }
    export_html(state, head + "\n" + rule + "\n" + row + "\n" + row + "\n");
}
BENCHMARK(BM_TableColumns)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// One paragraph on one long line, and one of many short lines.
void BM_LongLine(benchmark::State &state)
{
    export_html(state, repeat("word *and* [link](/u) ", state.range(0)) + "\n");
}
BENCHMARK(BM_LongLine)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_LongParagraph(benchmark::State &state)
{
    export_html(state, repeat("word *and* [link](/u)\n", state.range(0)));
}
BENCHMARK(BM_LongParagraph)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Headers that each hold an inline footnote, after a table of contents that
// writes every header first: each later writing of a header searches the
// inline notes for the one its first writing made, so this grows with the
// square of the headers.
void BM_TocInlineNotes(benchmark::State &state)
{
    std::string text = "{{TOC}}\n\n";
    for (int64_t i = 0; i < state.range(0); i++)
        text += "# H" + std::to_string(i) + "[^inline note " + std::to_string(i) + "]\n\n";
    export_html(state, text);
}
BENCHMARK(BM_TocInlineNotes)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Metadata with many keys, each used as a variable in the body.
void BM_MetadataKeys(benchmark::State &state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); i++)
        text += "Key" + std::to_string(i) + ": value " + std::to_string(i) + "\n";
    text += "\n";
    for (int64_t i = 0; i < state.range(0); i++)
        text += "[%Key" + std::to_string(i) + "] ";
    export_html(state, text + "\n");
}
BENCHMARK(BM_MetadataKeys)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Inline notes nested in each other, each holding an angle bracket, a link
// bracket or a variable around the notes inside it: every note's text holds
// every deeper note's, so whatever reads the whole text per note grows with
// its square. Around 128 KB each.
void BM_NestedNotes(benchmark::State &state, const char *head, const char *open, const char *close)
{
    const int64_t levels = 16000;
    export_html(state, head + repeat(open, levels) + repeat(close, levels) + "\n");
}
BENCHMARK_CAPTURE(BM_NestedNotes, angle, "", "[^ <a ", ">]")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NestedNotes, link, "[a]: /u\n\n", "[[^ a ", "][]")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NestedNotes, variable, "Title: t\n\n", "[^ [%a ", "]]")
    ->Unit(benchmark::kMillisecond);

// Images nested in each other with a link defined: each image's text holds
// every deeper one's and is a key to look up, so reading every key whole
// grows with the nesting times the text. Letters outside ASCII and a long
// defined key are what the shortcuts for such keys must still cover.
void BM_NestedImages(benchmark::State &state, const char *open, const std::string &definition)
{
    const int64_t levels = 20000;
    export_html(state, repeat(open, levels) + repeat("]", levels) + "(u)\n\n" + definition);
}
BENCHMARK_CAPTURE(BM_NestedImages, accented, "![\xC3\xA9 ", std::string("[x]: u\n"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NestedImages, long_key, "![a ", "[" + std::string(60000, 'b') + "]: u\n")
    ->Unit(benchmark::kMillisecond);

} // namespace

// Inline notes nested in each other, each holding a link around the next:
// every note's text is written in the list, away from the links around it.
void BM_LinksInNestedInlineNotes(benchmark::State &state)
{
    const int64_t depth = state.range(0);
    export_html(state, repeat("[^ [a ", depth) + repeat("](u)]", depth) + "\n");
}
BENCHMARK(BM_LinksInNestedInlineNotes)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
