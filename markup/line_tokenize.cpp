// Cutting a range of the source into classified line tokens.
#include "markup/lines.h"

#include "markup/extensions.h"
#include "markup/lexer.h"
#include "markup/scanners.h"
#include "markup/token_memory.hpp"

namespace
{

bool is_line_end(int type)
{
    return type == TOKEN_MARK_LINE_BREAK || type == TOKEN_MARK_LINE_BREAK_SPACE ||
           type == TOKEN_MARK_LINE_END || type == TOKEN_MARK_LINE_END_SPACE;
}

bool add_new_child(token *parent, token_type type, size_t start, size_t len)
{
    token *t = token_create(type, start, len);
    if (t == nullptr) return false;
    token_add_child(parent, t);
    return true;
}

// The first line decides whether a metadata block can follow.
void settle_metadata(cvl_engine *engine, token *line)
{
    if (line->type == TOKEN_LINE_SETEXT_2) {
        line->type = TOKEN_LINE_META_RULE; // metadata may still follow
    } else if (line->type == TOKEN_LINE_META) {
        // A bare "Key:" line is plain text, not metadata.
        if (cvl_scan_meta_key_line(engine->source->text + line->start) != 0) {
            line->type = TOKEN_LINE_PLAIN;
            engine->allow_meta = false;
        }
    } else {
        engine->allow_meta = false;
    }
}

// Metadata is the text's opening block only: it goes on with key lines, and
// with the lines that continue a value once a key line has opened one. A
// closing rule or any other line ends it, so that a key line further down
// stays text on the page.
bool continues_metadata(const token *line)
{
    if (line->type == TOKEN_LINE_META) return true;
    return line->type >= TOKEN_LINE_PLAIN && line->type <= TOKEN_LINE_TABLE_SEPARATOR &&
           line->prev->type != TOKEN_LINE_META_RULE;
}

// Classifies a finished line and adds it to the root; the first line, with
// or without a line end, settles metadata, and each later one may end it.
void add_line(cvl_engine *engine, token *root, token *line)
{
    cvl_line_classify(engine, line);
    const bool first_line = root->child == nullptr;
    token_add_child(root, line);
    if (!engine->allow_meta) return;
    if (first_line)
        settle_metadata(engine, line);
    else if (!continues_metadata(line))
        engine->allow_meta = false;
}

} // namespace

extern "C" token *cvl_tokenize_range(cvl_engine *engine, size_t start, size_t len,
                                     bool stop_at_blank)
{
    if (engine == nullptr || engine->source == nullptr || engine->source->text == nullptr)
        return nullptr;
    const char *text = engine->source->text;
    const size_t length = engine->source->length;
    if (start > length) start = length;
    if (len > length - start) len = length - start;
    const size_t range_end = start + len;

    engine->allow_meta = (engine->extensions & (EXT_COMPATIBILITY | EXT_SKIP_METADATA)) == 0;

    token *root = token_create(TOKEN_ROOT, start, 0);
    token *line = corvelle::token_create_apart(TOKEN_ROOT, start, 0);
    if (root == nullptr || line == nullptr) goto out_of_memory;

    {
        cvl_scanner scanner = {text + start, text + start, nullptr, nullptr};
        size_t p = start; // first byte not yet in a token
        int type;
        while ((type = cvl_lex_next(&scanner, text + range_end)) != 0) {
            const size_t token_start = static_cast<size_t>(scanner.start - text);
            size_t token_len = static_cast<size_t>(scanner.cursor - scanner.start);
            if (token_start > p && !add_new_child(line, TOKEN_TEXT, p, token_start - p))
                goto out_of_memory;
            p = token_start + token_len;
            if (!is_line_end(type)) {
                if (!add_new_child(line, static_cast<token_type>(type), token_start, token_len))
                    goto out_of_memory;
                continue;
            }

            // A line end that swallowed the next line's one-space indent gives
            // that space back as the next line's first token.
            const bool gives_space =
                type == TOKEN_MARK_LINE_BREAK_SPACE || type == TOKEN_MARK_LINE_END_SPACE;
            if (gives_space) {
                type = type == TOKEN_MARK_LINE_BREAK_SPACE ? TOKEN_MARK_LINE_BREAK
                                                           : TOKEN_MARK_LINE_END;
                token_len--;
            }
            if (!add_new_child(line, static_cast<token_type>(type), token_start, token_len))
                goto out_of_memory;

            token *finished = line;
            line = nullptr;
            add_line(engine, root, finished);
            if (stop_at_blank && finished->type == TOKEN_LINE_EMPTY) return root;

            line = corvelle::token_create_apart(TOKEN_ROOT, gives_space ? p - 1 : p, 0);
            if (line == nullptr ||
                (gives_space && !add_new_child(line, TOKEN_MARK_SPACES_SHORT, p - 1, 1)))
                goto out_of_memory;
        }
        if (p < range_end && !add_new_child(line, TOKEN_TEXT, p, range_end - p)) goto out_of_memory;
    }

    add_line(engine, root, line);
    // Metadata lines belong to the text's first lines only: a line classified
    // again later, in a list item or a quote, is never one.
    engine->allow_meta = false;
    return root;

out_of_memory:
    token_destroy(line);
    token_destroy(root);
    return nullptr;
}
