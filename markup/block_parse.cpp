// The block parse entry and the re-parses that the grammar's actions run on
// blocks whose content is itself block structure.
#include "markup/block_parser.h"

#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "markup/line_indent.hpp"
#include "markup/lines.h"
#include "markup/scanners.h"
#include "markup/token_walk.hpp"

namespace
{

constexpr uint16_t max_depth = 1000;

// A detached copy of a token without links, for re-inserting a marker.
token *detached_copy(const token *t)
{
    token *copy = token_create(t->type, t->start, t->len);
    if (copy != nullptr) {
        copy->may_open = t->may_open;
        copy->may_close = t->may_close;
        copy->unpaired = t->unpaired;
    }
    return copy;
}

// Every level of a nested re-parse makes and frees a parser record. Freed to
// the heap level by level, they let it shrink by a system call at nearly
// every level of a deep quote or list, so they are kept for the next level
// until the outermost parse ends. All records have the parser's one size.
thread_local std::vector<void *> spare_records;

void *take_record(size_t bytes)
{
    if (spare_records.empty()) return std::malloc(bytes);
    void *record = spare_records.back();
    spare_records.pop_back();
    return record;
}

void keep_record(void *record)
{
    try {
        spare_records.push_back(record);
    } catch (const std::bad_alloc &) {
        std::free(record);
    }
}

void free_spare_records()
{
    // Shallowest level first: only the last free reaches the heap's top.
    for (auto record = spare_records.rbegin(); record != spare_records.rend(); ++record)
        std::free(*record);
    spare_records.clear();
    spare_records.shrink_to_fit();
}

// A paragraph that starts with "<!--" is HTML when the comment closes and a
// line break follows. The run of comment characters after one such opener
// can pass many later paragraphs that also start with "<!--" (lines of
// blanks do not end it), and each would scan it again. Within one parse the
// last run is kept: a run that starts inside it ends where it ends.
struct comment_run {
    const char *from = nullptr;
    const char *end = nullptr;
};
thread_local comment_run last_run;

const char *comment_body_end(const char *body, bool in_parse)
{
    // An opener's body starts after a character that is no line break, so
    // inside a kept run it starts where one of the run's characters does.
    if (in_parse && last_run.from != nullptr && last_run.from <= body && body <= last_run.end)
        return last_run.end;
    const char *end = body + cvl_scan_comment_body(body);
    if (in_parse) last_run = {body, end};
    return end;
}

// The same answer as cvl_scan_html_line at a "<!--", in parts: its first
// character, the body up to the first ">", which must end in a "--" that
// does not follow a line break, then blanks and a line break.
bool closed_comment_line(const char *at, bool in_parse)
{
    size_t start = cvl_scan_comment_start(at);
    if (start == 0) return false;
    const char *body = at + start;
    const char *end = comment_body_end(body, in_parse);
    if (*end != '>' || end - body < 2 || end[-1] != '-' || end[-2] != '-') return false;
    if (end - body > 2 && (end[-3] == '\n' || end[-3] == '\r')) return false;
    return cvl_scan_line_break_after_blanks(end + 1) != 0;
}

const char *source_text(const cvl_engine *engine)
{
    return engine->source != nullptr ? engine->source->text : nullptr;
}

void insert_first_child(token *parent, token *t)
{
    token *first = parent->child;
    t->next = first;
    t->prev = nullptr;
    if (first != nullptr) {
        t->tail = first->tail;
        first->prev = t;
    } else {
        t->tail = t;
    }
    parent->child = t;
}

// The plain lines (or table lines) that end a block but for blank lines,
// from the third on, are set aside while the block is parsed again. Such a
// line that starts with text or a "|" keeps its tokens and its type under
// every strip and classification of deeper levels, and after one such line
// the grammar appends the next of the same type to the same chain: every
// level would only carry these lines along behind the holder, the line
// before them, and each level's walks and parser feeds cost their number
// again. The holder stands for them: it ends where they end, so that the
// blocks wrapped around it end there too.
struct lazy_lines {
    token *holder = nullptr;
    token *holder_last_child = nullptr;
    size_t holder_len = 0;
    token *rest = nullptr;
};

bool keeps_its_type(const token *line, uint16_t type, const char *source)
{
    const token *first = line->child;
    if (line->type != type || first == nullptr) return false;
    if (first->type == TOKEN_MARK_PIPE) return true;
    return first->type == TOKEN_TEXT && first->len > 0 && source[first->start] != ' ' &&
           source[first->start] != '\t';
}

size_t end_of(const token *t)
{
    return t->start + t->len;
}

lazy_lines set_aside_lazy_lines(const cvl_engine *engine, token *block)
{
    const char *source = source_text(engine);
    // Metadata lines are told from plain ones by where they stand.
    if (source == nullptr || engine->allow_meta || block->child == nullptr) return {};
    token *last = block->child->tail;
    while (last != nullptr && last->type == TOKEN_LINE_EMPTY)
        last = last->prev;
    if (last == nullptr || (last->type != TOKEN_LINE_PLAIN && last->type != TOKEN_LINE_TABLE))
        return {};
    token *first_lazy = last;
    size_t lazy = 0;
    for (token *line = last; line != nullptr && keeps_its_type(line, last->type, source);
         line = line->prev) {
        first_lazy = line;
        ++lazy;
    }
    if (lazy < 3) return {};
    // From the run's second line on, the grammar only appends to what the
    // first began: the second holds the rest.
    token *holder = first_lazy->next;
    lazy_lines aside{holder, holder->child->tail, holder->len, holder->next};
    token *after = last->next;
    holder->next = after;
    if (after != nullptr)
        after->prev = holder;
    else
        block->child->tail = holder;
    aside.rest->prev = nullptr;
    aside.rest->tail = last;
    last->next = nullptr;
    holder->len = end_of(last) - holder->start;
    return aside;
}

// The lines as the clean-up of a block of the type leaves them.
token *cleaned_lines(cvl_engine *engine, token *lines, token_type type)
{
    token *block = token_create(type, 0, 0);
    if (block == nullptr) {
        token_chain_destroy(lines);
        return nullptr;
    }
    block->child = lines;
    cvl_block_flatten(engine, block);
    token *cleaned = block->child;
    block->child = nullptr;
    token_destroy(block);
    return cleaned;
}

// Where the holder's last token ended up: the token whose children it ends
// or stands among, and that token's parent. Blocks hold their children in
// the order of the text, so the way down passes only the blank lines that
// followed the lines set aside.
struct place {
    token *owner = nullptr;
    token *parent = nullptr;
};

place place_of(token *block, const token *mark)
{
    place at{block, nullptr};
    while (at.owner->child != nullptr) {
        token *c = at.owner->child->tail;
        while (c != nullptr && c != mark && c->start > mark->start)
            c = c->prev;
        if (c == mark) return at;
        if (c == nullptr) break;
        at = {c, at.owner};
    }
    return {};
}

// Puts the lines set aside back, cleaned as the holder was: behind it when
// it is still a line or a table row, else behind its tokens in the block
// they moved to.
void take_back_lazy_lines(cvl_engine *engine, const lazy_lines &aside, token *block)
{
    if (aside.holder == nullptr) return;
    const token *mark = aside.holder_last_child;
    const place at = place_of(block, mark);
    token *t = at.owner;
    if (t == nullptr) { // not reached: the holder's tokens stay in the block
        // Text is never dropped: the lines go back at the block's end.
        corvelle::link_chain_after(block->child->tail, aside.rest);
        return;
    }
    if (at.parent != nullptr &&
        (t->type <= TOKEN_LINE_HTML_COMMENT_START || t->type == TOKEN_BLOCK_TABLE_ROW)) {
        t->len = aside.holder_len;
        token *lines =
            t->type == TOKEN_BLOCK_TABLE_ROW
                ? cleaned_lines(engine, aside.rest, static_cast<token_type>(at.parent->type))
                : aside.rest;
        if (lines != nullptr) corvelle::link_chain_after(t, lines);
        return;
    }
    // A block that ends where its tokens end ends with the lines' now; one
    // that keeps its own end (a container's) keeps it.
    const bool ends_with_tokens = mark->next == nullptr && end_of(t) == end_of(mark);
    token *tokens = cleaned_lines(engine, aside.rest, static_cast<token_type>(t->type));
    if (tokens == nullptr) return;
    corvelle::link_chain_after(aside.holder_last_child, tokens);
    if (ends_with_tokens) t->len = end_of(t->child->tail) - t->start;
}

} // namespace

extern "C" {

void cvl_block_parse(cvl_engine *engine, token *root)
{
    if (engine == nullptr || root == nullptr || engine->recursion_depth >= max_depth) return;
    void *parser = cvl_block_parser_alloc(take_record);
    if (parser == nullptr) return;
    if (engine->recursion_depth++ == 0) last_run = {};

    // The root slot is the grammar's result; keep whatever it held before.
    token *held = engine->root;
    engine->root = nullptr;

    token *line = root->child;
    root->child = nullptr;
    while (line != nullptr) {
        token *next = line->next;
        line->next = nullptr;
        line->prev = nullptr;
        line->tail = line;
        cvl_block_parser_feed(parser, static_cast<short>(line->type), line, engine);
        line = next;
    }
    cvl_block_parser_feed(parser, 0, nullptr, engine);

    root->child = engine->root;
    engine->root = held;
    cvl_block_parser_free(parser, keep_record);
    if (--engine->recursion_depth == 0) {
        free_spare_records();
        last_run = {};
    }
}

void cvl_blockquote_parse(cvl_engine *engine, token *block)
{
    if (engine == nullptr || block == nullptr) return;
    cvl_block_strip_quote_markers(engine, block);
    const lazy_lines aside = set_aside_lazy_lines(engine, block);
    cvl_block_parse(engine, block);
    take_back_lazy_lines(engine, aside, block);
}

void cvl_list_item_parse(cvl_engine *engine, token *item)
{
    if (engine == nullptr || item == nullptr || item->child == nullptr) return;
    token *first_line = item->child;
    // An item indented by one to three spaces: its marker follows the indentation.
    corvelle::drop_indent_before(first_line, source_text(engine),
                                 first_line->type == TOKEN_LINE_LIST_ENUMERATED
                                     ? TOKEN_MARK_LIST_ENUMERATOR
                                     : TOKEN_MARK_LIST_BULLET);
    token *marker = nullptr;
    if (first_line->child != nullptr) {
        marker = detached_copy(first_line->child);
        token_drop_first_child(first_line);
    }
    cvl_block_strip_indent(engine, item);
    const lazy_lines aside = set_aside_lazy_lines(engine, item);
    cvl_block_parse(engine, item);
    take_back_lazy_lines(engine, aside, item);

    if (marker == nullptr) return;
    if (item->child == nullptr)
        token_destroy(marker);
    else
        insert_first_child(item->child, marker);
}

void cvl_list_item_line_parse(cvl_engine *engine, token *item)
{
    if (engine == nullptr || item == nullptr || item->child == nullptr) return;
    // The line is written as it stands: an indentation before the marker
    // would be written as a space before the item's text.
    corvelle::drop_indent_before(item->child, source_text(engine),
                                 item->child->type == TOKEN_LINE_LIST_ENUMERATED
                                     ? TOKEN_MARK_LIST_ENUMERATOR
                                     : TOKEN_MARK_LIST_BULLET);
    const token *marker = item->child->child;
    while (marker != nullptr && marker->type != TOKEN_MARK_LIST_BULLET &&
           marker->type != TOKEN_MARK_LIST_ENUMERATOR)
        marker = marker->next;
    if (marker != nullptr && marker->next != nullptr &&
        cvl_line_definition_type(engine, marker->next) != TOKEN_LINE_PLAIN)
        cvl_list_item_parse(engine, item);
}

void cvl_definition_parse(cvl_engine *engine, token *block)
{
    // A definition's content is parsed when its definition list is cleaned
    // up: only then is it known to have a term, and definitions without one
    // form a paragraph of their lines as they stand.
    if (engine == nullptr || block == nullptr || block->child == nullptr ||
        block->type == TOKEN_BLOCK_DEFINITION)
        return;
    cvl_block_strip_indent(engine, block);
    const lazy_lines aside = set_aside_lazy_lines(engine, block);
    block->child->type = TOKEN_LINE_PLAIN;
    // A note's first line holds its label. A line of its first paragraph
    // that would make the paragraph a setext header or a definition list
    // continues it instead: the note's definition looks for the label in a
    // paragraph, and found none, so the note and its text were lost.
    for (token *line = block->child->next; line != nullptr; line = line->next) {
        if (line->type == TOKEN_LINE_SETEXT_1 || line->type == TOKEN_LINE_SETEXT_2 ||
            line->type == TOKEN_LINE_DEFINITION)
            line->type = TOKEN_LINE_CONTINUATION;
        else if (!corvelle::continues_paragraph(line->type))
            break;
    }
    cvl_block_parse(engine, block);
    take_back_lazy_lines(engine, aside, block);
}

void cvl_list_mark_loose(token *list)
{
    if (list == nullptr || list->child == nullptr) return;
    bool loose = false;
    for (token *item = list->child; item->next != nullptr; item = item->next) {
        if (item->type != TOKEN_BLOCK_LIST_ITEM) continue;
        if (item->child != nullptr && item->child->type == TOKEN_BLOCK_PARA)
            loose = true;
        else
            item->type = TOKEN_BLOCK_LIST_ITEM_TIGHT;
    }
    if (!loose) return;
    if (list->type == TOKEN_BLOCK_LIST_BULLETED)
        list->type = TOKEN_BLOCK_LIST_BULLETED_LOOSE;
    else if (list->type == TOKEN_BLOCK_LIST_ENUMERATED)
        list->type = TOKEN_BLOCK_LIST_ENUMERATED_LOOSE;
}

void cvl_para_html_test(cvl_engine *engine, token *para)
{
    if (engine == nullptr || para == nullptr || engine->source == nullptr) return;
    token *line = para->child;
    if (line == nullptr || line->type != TOKEN_LINE_PLAIN || line->child == nullptr) return;
    token *first = line->child;
    if (first->type != TOKEN_MARK_HTML_COMMENT_OPEN && first->type != TOKEN_MARK_ANGLE_LEFT) return;
    const char *at = engine->source->text + first->start;
    bool html = first->type == TOKEN_MARK_HTML_COMMENT_OPEN
                    ? closed_comment_line(at, engine->recursion_depth > 0)
                    : cvl_scan_html_block(at) != 0 || cvl_scan_html_line(at) != 0;
    if (html) para->type = TOKEN_BLOCK_HTML;
}

} // extern "C"
