// A document whose token tree is built by hand from its text: inline tokens
// come from the lexer with text in the gaps, brackets, parentheses, angle
// brackets and quotes are paired and wrapped as the parse would, and the
// blocks are placed by the test. The engine record is filled by hand, so
// the definition and writer code can be driven without the whole pipeline.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "markup/engine.h"
#include "markup/html.h"
#include "markup/lexer.h"
#include "markup/link.h"
#include "markup/meta.h"
#include "markup/note.h"
#include "markup/writer_state.h"

namespace corvelle_test
{

// Owns the source copy, the ten engine stacks and the root token, and frees all of them on
// destruction. Blocks are found by searching forward from the end of the last one placed, so
// add_block and add_table must be called in the order their texts appear in the source.
class hand_document
{
  public:
    explicit hand_document(const std::string &text, unsigned long extensions = 0)
    {
        engine.source = d_string_new(nullptr);
        d_string_append_bytes(engine.source, text.data(), text.size());
        engine.extensions = extensions;
        for (stack **s : stacks())
            *s = stack_new(0);
        // The root spans the whole text, and every placed block becomes its child unless a parent
        // is given.
        root = token_create(TOKEN_ROOT, 0, text.size());
    }
    ~hand_document()
    {
        // The records held on the stacks are destroyed first, then the stacks themselves, then the
        // tree and the source.
        clear_records();
        token_destroy(root);
        for (stack **s : stacks())
            stack_free(*s);
        d_string_free(engine.source, true);
    }
    hand_document(const hand_document &) = delete;
    hand_document &operator=(const hand_document &) = delete;

    const char *source() const { return engine.source->text; }

    // The inline tokens of [start, end), paired.
    token *inline_chain(size_t start, size_t end)
    {
        std::vector<token *> tokens;
        cvl_scanner s{};
        s.cursor = source() + start;
        const char *stop = source() + end;
        size_t gap = start;
        int type;
        // The loop ends at the stop pointer or when the lexer returns 0; any tail left after that
        // becomes one text token.
        while (s.cursor < stop && (type = cvl_lex_next(&s, stop)) != 0) {
            size_t at = static_cast<size_t>(s.start - source());
            // Gaps between lexed tokens become text tokens. For example, if tokens are lexed at
            // 2–3 and 5–6 in [0, 8), the chain is text 0–2, token, text 3–5, token, text 6–8.
            if (at > gap) tokens.push_back(token_create(TOKEN_TEXT, gap, at - gap));
            tokens.push_back(token_create(static_cast<token_type>(type), at,
                                          static_cast<size_t>(s.cursor - s.start)));
            gap = static_cast<size_t>(s.cursor - source());
        }
        if (gap < end) tokens.push_back(token_create(TOKEN_TEXT, gap, end - gap));
        // An empty range gives no chain, so the block made from it has no child.
        if (tokens.empty()) return nullptr;
        token *head = tokens[0];
        for (size_t i = 1; i < tokens.size(); i++)
            token_chain_append(head, tokens[i]);
        pair_chain(head);
        return head;
    }

    // A block of the type over the next occurrence of text (after the last
    // block placed), holding its inline tokens, wrapped in a paragraph when
    // asked; appended to the root (or to parent).
    token *add_block(token_type type, const std::string &text, bool paragraph = false,
                     token *parent = nullptr)
    {
        // A text that appears more than once matches its next occurrence after the previous block.
        // If it is not found, NULL is returned and nothing is added or advanced.
        size_t start = std::string(source()).find(text, next_block_);
        if (start == std::string::npos) return nullptr;
        next_block_ = start + text.size();
        token *block = token_create(type, start, text.size());
        token *chain = inline_chain(start, start + text.size());
        if (paragraph) chain = token_wrap_chain(chain, TOKEN_BLOCK_PARA);
        block->child = chain;
        token_add_child(parent ? parent : root, block);
        // Relies on the definition block types lying between these two enum values. Definition
        // blocks and headers are also pushed onto their engine stacks so that later stages find
        // them.
        if (type >= TOKEN_BLOCK_DEF_ABBREVIATION && type <= TOKEN_BLOCK_DEF_LINK)
            stack_push(engine.definition_block_stack, block);
        if ((type >= TOKEN_BLOCK_H1 && type <= TOKEN_BLOCK_H6) || type == TOKEN_BLOCK_SETEXT_1 ||
            type == TOKEN_BLOCK_SETEXT_2)
            stack_push(engine.header_stack, block);
        return block;
    }

    // A table over the rows "| a | b |" (header rows, then the separator
    // row, then body rows), the separator being the last row of the head.
    token *add_table(const std::vector<std::string> &head_rows,
                     const std::vector<std::string> &body_rows)
    {
        std::string all;
        for (const std::string &r : head_rows)
            all += r;
        for (const std::string &r : body_rows)
            all += r;
        // The rows must appear one after another in the source, exactly as concatenated here.
        size_t start = std::string(source()).find(all, next_block_);
        if (start == std::string::npos) return nullptr;
        // The table, head, body and row tokens are given length 0 and carry only a start position;
        // only cells and marks have real lengths.
        token *table = token_create(TOKEN_BLOCK_TABLE, start, 0);
        size_t pos = start;
        token *head = token_create(TOKEN_BLOCK_TABLE_HEAD, pos, 0);
        for (const std::string &r : head_rows)
            token_add_child(head, table_row(pos, r)), pos += r.size();
        token_add_child(table, head);
        if (!body_rows.empty()) {
            token *body = token_create(TOKEN_BLOCK_TABLE_BODY, pos, 0);
            for (const std::string &r : body_rows)
                token_add_child(body, table_row(pos, r)), pos += r.size();
            token_add_child(table, body);
        }
        next_block_ = pos;
        token_add_child(root, table);
        stack_push(engine.table_stack, table);
        return table;
    }

    // The first descendant of t (depth first) with the type, or NULL.
    static token *find(token *t, token_type type)
    {
        // Searches depth first in pre-order: each child is tested before its own descendants, and
        // its descendants before its next sibling.
        for (token *c = t ? t->child : nullptr; c; c = c->next) {
            if (c->type == type) return c;
            if (token *inner = find(c, type)) return inner;
        }
        return nullptr;
    }

    std::string text_of(const token *t) const { return std::string(source() + t->start, t->len); }

    // The chain from first as the HTML writer writes it in a fresh export.
    std::string html(token *first)
    {
        // A new writer state is made for each call, so nothing written earlier affects the output.
        cvl_writer_state *state = cvl_writer_state_create(&engine, OUT_HTML);
        DString *out = d_string_new(nullptr);
        cvl_html_export_chain(out, source(), first, state);
        std::string written(out->text, out->length);
        d_string_free(out, true);
        cvl_writer_state_destroy(state);
        return written;
    }

    // Frees the records the definitions made, as clearing the engine does.
    void clear_records()
    {
        // The four note stacks hold cvl_note records, while links and metadata have their own
        // destroy functions.
        for (stack *s : {engine.abbreviation_stack, engine.citation_stack, engine.footnote_stack,
                         engine.glossary_stack})
            while (s->count)
                cvl_note_destroy(static_cast<cvl_note *>(stack_pop(s)));
        while (engine.link_stack->count)
            cvl_link_destroy(static_cast<cvl_link *>(stack_pop(engine.link_stack)));
        while (engine.metadata_stack->count)
            cvl_meta_destroy(static_cast<cvl_meta *>(stack_pop(engine.metadata_stack)));
    }

    cvl_engine engine{};
    token *root = nullptr;

  private:
    token *table_row(size_t pos, const std::string &row)
    {
        // Cells are runs of bytes other than "|" and "\n", blanks included. For example, "| a |\n"
        // at 10 gives a separator at 10, a cell 11–14, a separator at 14 and a line end at 15.
        // Bytes after the last "|" or "\n" form no cell.
        token *r = token_create(TOKEN_BLOCK_TABLE_ROW, pos, 0);
        size_t cell_start = std::string::npos;
        for (size_t i = 0; i < row.size(); i++) {
            if (row[i] != '|' && row[i] != '\n') {
                if (cell_start == std::string::npos) cell_start = i;
                continue;
            }
            if (cell_start != std::string::npos) {
                token *cell =
                    token_create(TOKEN_BLOCK_TABLE_CELL, pos + cell_start, i - cell_start);
                token_add_child(cell, token_create(TOKEN_TEXT, pos + cell_start, i - cell_start));
                token_add_child(r, cell);
                cell_start = std::string::npos;
            }
            token_type mark = row[i] == '|' ? TOKEN_MARK_TABLE_CELL_SEPARATOR : TOKEN_MARK_LINE_END;
            token_add_child(r, token_create(mark, pos + i, 1));
        }
        return r;
    }

    static token_type pair_type(token_type opener)
    {
        // Maps each opening mark to the span that wraps its pair; 0 means the token opens nothing.
        switch (opener) {
        case TOKEN_MARK_BRACKET_LEFT:
            return TOKEN_SPAN_BRACKET;
        case TOKEN_MARK_BRACKET_ABBREVIATION_LEFT:
            return TOKEN_SPAN_BRACKET_ABBREVIATION;
        case TOKEN_MARK_BRACKET_FOOTNOTE_LEFT:
            return TOKEN_SPAN_BRACKET_FOOTNOTE;
        case TOKEN_MARK_BRACKET_GLOSSARY_LEFT:
            return TOKEN_SPAN_BRACKET_GLOSSARY;
        case TOKEN_MARK_BRACKET_CITATION_LEFT:
            return TOKEN_SPAN_BRACKET_CITATION;
        case TOKEN_MARK_BRACKET_IMAGE_LEFT:
            return TOKEN_SPAN_BRACKET_IMAGE;
        case TOKEN_MARK_BRACKET_VARIABLE_LEFT:
            return TOKEN_SPAN_BRACKET_VARIABLE;
        case TOKEN_MARK_PAREN_LEFT:
            return TOKEN_SPAN_PAREN;
        case TOKEN_MARK_ANGLE_LEFT:
            return TOKEN_SPAN_ANGLE;
        case TOKEN_MARK_QUOTE_SINGLE:
            return TOKEN_SPAN_QUOTE_SINGLE;
        case TOKEN_MARK_QUOTE_DOUBLE:
            return TOKEN_SPAN_QUOTE_DOUBLE;
        default:
            return 0;
        }
    }

    static bool closes(token_type opener, token_type closer)
    {
        switch (closer) {
        // Any right bracket closes any kind of left bracket. This test relies on the bracket span
        // types lying between these two enum values.
        case TOKEN_MARK_BRACKET_RIGHT: {
            token_type p = pair_type(opener);
            return p >= TOKEN_SPAN_BRACKET && p <= TOKEN_SPAN_BRACKET_VARIABLE;
        }
        case TOKEN_MARK_PAREN_RIGHT:
            return opener == TOKEN_MARK_PAREN_LEFT;
        case TOKEN_MARK_ANGLE_RIGHT:
            return opener == TOKEN_MARK_ANGLE_LEFT;
        case TOKEN_MARK_QUOTE_SINGLE:
        case TOKEN_MARK_QUOTE_DOUBLE:
            return opener == closer;
        default:
            return false;
        }
    }

    // Innermost pairs close first, so wrapping them in closing order leaves
    // each outer pair's range intact.
    static void pair_chain(token *head)
    {
        std::vector<token *> openers;
        for (token *t = head; t; t = t->next) {
            size_t match = openers.size();
            // Looks down the opener stack for the nearest opener this token closes. For example,
            // with openers "(" then "[" and the token ")", the "(" matches and the "[" above it is
            // dropped unpaired.
            while (match > 0 && !closes(openers[match - 1]->type, t->type))
                match--;
            if (match > 0) {
                token *open = openers[match - 1];
                openers.resize(match - 1);
                open->partner = t;
                t->partner = open;
                open->unpaired = t->unpaired = 0;
                token_wrap_pair(open, t, pair_type(open->type));
                // The walk resumes at the opener, so its next step follows open->next as
                // token_wrap_pair left it.
                t = open;
            } else if (pair_type(t->type)) {
                openers.push_back(t);
            }
        }
    }

    std::array<stack **, 10> stacks()
    {
        return {&engine.abbreviation_stack,
                &engine.citation_stack,
                &engine.writer_definition_stack,
                &engine.definition_block_stack,
                &engine.footnote_stack,
                &engine.glossary_stack,
                &engine.header_stack,
                &engine.link_stack,
                &engine.metadata_stack,
                &engine.table_stack};
    }

    // The source offset just past the last block or table placed; the next search for a block
    // starts here.
    size_t next_block_ = 0;
};

} // namespace corvelle_test
