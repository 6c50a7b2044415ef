// Random block content for the container and block-split checks:
// paragraphs with inline pieces (also pairs across their lines), ATX and
// setext headers, rules, indented and fenced code, raw blocks, tables with
// captions, definition lists, tables of contents, and lists and block quotes
// that hold such content in turn. No line starts with a word and a colon,
// and the first block is never blank or indented code.
#pragma once

#include <iterator>
#include <string>
#include <vector>

#include "fuzz/input_bytes.hpp"

namespace fuzz_support
{

const char *const words[] = {"alpha", "beta", "gamma", "x1", "delta"};

const char *const inline_words[] = {
    "alpha",    "beta",      "*em*",          "**strong**", "_under_", "__double__", "`code`",
    "``a`b``",  "[link](u)", "![img](p.png)", "$m$",        "$$d$$",   "a\\*b",      "x&amp;y",
    "<b>t</b>", "'s'",       "\"q\"",         "x^2^",       "H~2~O",   "{++add++}",  "{--del--}",
    "*open",    "close*",    "a--b",          "wait...",    "it's"};

struct generator {
    Bytes &in;
    bool raw_html = false; // a raw block copies its lines to the page
    unsigned items = 0;    // list items around the block being made
    bool toc = false;      // a table of contents links to header labels
    bool tocs = true;      // tables of contents may be made
    // An outermost list, table, definition list or indented code was made:
    // it takes blocks of its own kind, or indented lines, after blank lines,
    // and so may the blocks it took in.
    bool open_end = false;
    // When set, rewrites each inline piece: the piece that starts a line, a
    // space and a later piece, or a piece of a line of code. The default
    // leaves them.
    enum piece_place { line_start, later_in_line, code };
    std::string (*piece_form)(Bytes &, const std::string &piece, piece_place) = nullptr;
    bool code_line = false;

    std::string pick(const char *const *list, size_t n) { return list[in.pick(n)]; }

    // A line of inline pieces that starts with a word or with a piece that
    // starts no block of its own.
    std::string text_line()
    {
        static const char *const starts[] = {
            "*em*", "**strong**", "_under_",   "`code`", "``a`b``", "[link](u)",     "$m$",
            "'s'",  "\"q\"",      "{++add++}", "x^2^",   "~a~",     "![img](p.png)", "&amp;"};
        std::string s =
            form(in.pick(3) == 0 ? pick(starts, std::size(starts)) : pick(words, std::size(words)),
                 line_start);
        for (unsigned n = in.pick(4); n > 0; --n)
            s += form(" " + pick(inline_words, std::size(inline_words)), later_in_line);
        return s;
    }

    std::string form(const std::string &piece, piece_place place)
    {
        if (!piece_form) return piece;
        return piece_form(in, piece, code_line ? code : place);
    }

    // Lines of content, nested up to a depth. The first block is never
    // blank or indented code.
    std::vector<std::string> content(unsigned depth)
    {
        std::vector<std::string> out;
        const unsigned blocks = 1 + in.pick(3);
        bool needs_blank = false;
        for (unsigned b = 0; b < blocks; ++b) {
            if (b > 0 && (needs_blank || in.pick(3) != 0))
                out.emplace_back(in.pick(4) == 0 ? "    " : "");
            needs_blank = block(out, depth, b == 0);
        }
        return out;
    }

    // Appends one block; true when the next one must follow a blank line.
    bool block(std::vector<std::string> &out, unsigned depth, bool first)
    {
        const unsigned kinds = depth < 2 ? 10 : 8;
        const unsigned kind = in.pick(kinds);
        if (depth == 0) open_end = open_end || (kind == 0 && !first) || kind == 6 || kind == 9;
        switch (kind) {
        case 0: // indented code, or a paragraph first
            if (!first) {
                code_line = true;
                for (unsigned n = 1 + in.pick(2); n > 0; --n)
                    out.push_back((in.pick(2) ? "    " : "\t") + text_line());
                code_line = false;
                return false;
            }
            [[fallthrough]];
        case 1: // paragraph
            for (unsigned n = 1 + in.pick(3); n > 0; --n)
                out.push_back(text_line() + (n > 1 && in.pick(4) == 0 ? "  " : ""));
            return false;
        case 2: { // ATX header
            std::string h(1 + in.pick(6), '#');
            h += " " + text_line();
            if (in.pick(3) == 0) h += " ##";
            out.push_back(h);
            return false;
        }
        case 3: // setext header
            out.push_back(text_line());
            out.emplace_back(in.pick(2) ? "===" : "---");
            return false;
        case 4: { // rule
            static const char *const rules[] = {"___", "***", "---", "- - -", "* * *"};
            out.emplace_back(pick(rules, std::size(rules)));
            return false;
        }
        case 5: { // fenced code
            const std::string fence(3 + in.pick(2), '`');
            out.push_back(fence + (in.pick(2) ? "" : "py"));
            static const char *const code[] = {"x = 1",   "  indented", "\tt",
                                               "*a* `b`", "",           "a <i>"};
            for (unsigned n = in.pick(3); n > 0; --n)
                out.emplace_back(pick(code, std::size(code)));
            out.push_back(fence);
            return false;
        }
        case 6: { // table
            static const char *const seps[] = {"--- | ---", "|:--|--:|", ":-: | ---"};
            out.push_back(text_line() + " | " + text_line());
            out.emplace_back(pick(seps, std::size(seps)));
            for (unsigned n = in.pick(3); n > 0; --n)
                out.push_back(text_line() + " | " + text_line());
            if (in.pick(3) == 0) {
                static const char *const captions[] = {"[Cap]", "[Cap][lab]", "[*Cap* x]"};
                if (in.pick(2)) out.emplace_back("");
                out.emplace_back(pick(captions, std::size(captions)));
            }
            return true;
        }
        case 7:
            return other_block(out, depth);
        case 8: { // block quote
            for (const std::string &line : content(depth + 1))
                out.push_back(quoted(line));
            return true;
        }
        default: { // list
            static const char *const markers[] = {"* ", "- ", "+ ", "1. "};
            const std::string marker = pick(markers, std::size(markers));
            for (unsigned n = 1 + in.pick(2); n > 0; --n) {
                ++items;
                std::vector<std::string> item = content(depth + 1);
                --items;
                // A marker before a line that starts with its character
                // would be read as part of a rule or a longer run.
                const std::string m = item[0][0] == marker[0] ? "1. " : marker;
                append_item(out, m, item);
                if (n > 1) out.emplace_back("");
            }
            return true;
        }
        }
    }

    // Definition lists, tables of contents, raw blocks and paragraphs whose
    // pairs span their lines.
    bool other_block(std::vector<std::string> &out, unsigned depth)
    {
        const unsigned kind = in.pick(5);
        if (depth == 0 && kind == 0) open_end = true;
        switch (kind) {
        case 0: // definition list
            out.push_back(text_line());
            for (unsigned n = 1 + in.pick(2); n > 0; --n) {
                out.push_back(": " + text_line());
                if (in.pick(3) == 0) out.push_back(text_line());
            }
            return true;
        case 2: { // raw block
            static const char *const formats[] = {"{=html}", "{=latex}"};
            out.push_back(std::string("```") +
                          (items > 0 ? "{=latex}" : pick(formats, std::size(formats))));
            raw_html = raw_html || out.back() == "```{=html}";
            static const char *const raw[] = {"a <b>raw</b>", "x < y", "", "a <div>"};
            for (unsigned n = in.pick(3); n > 0; --n)
                out.emplace_back(pick(raw, std::size(raw)));
            out.emplace_back("```");
            return true;
        }
        case 1:
            if (tocs) {
                static const char *const marks[] = {"{{TOC}}", "{{TOC:2}}", "{{TOC:1-3}}"};
                out.emplace_back(pick(marks, std::size(marks)));
                toc = true;
                return false;
            }
            [[fallthrough]];
        default: { // pieces that open on one line and close on another
            static const char *const spans[][2] = {
                {"{++add", "more++}"}, {"{--del", "more--}"}, {"\\\\(m", "n\\\\)"},
                {"\\\\[m", "n\\\\]"},  {"$$m", "n$$"},        {"*em", "more*"},
                {"**st", "more**"},    {"`co", "de`"},        {"[li", "nk](u)"},
                {"{==hi", "gh==}"},    {"{>>com", "ment<<}"}};
            const auto &span = spans[in.pick(std::size(spans))];
            out.push_back(text_line() + " " + span[0]);
            out.push_back(pick(words, std::size(words)) + " " + span[1] + " end");
            // A definition line next would make each line a term of its own
            // and split the pair.
            return true;
        }
        }
    }

    std::string quoted(const std::string &line)
    {
        if (line.empty() || line[0] == '\t') return ">" + line;
        if (line[0] == ' ' || in.pick(2)) return "> " + line;
        return ">" + line;
    }

    void append_item(std::vector<std::string> &out, const std::string &marker,
                     const std::vector<std::string> &item)
    {
        out.push_back(marker + item[0]);
        for (size_t i = 1; i < item.size(); ++i) {
            if (item[i].find_first_not_of(" \t") == std::string::npos)
                out.push_back((in.pick(2) ? "" : "\t") + item[i]);
            else
                out.push_back((in.pick(3) == 0 ? "\t" : "    ") + item[i]);
        }
    }
};

} // namespace fuzz_support
