// Giving each line its line type from its first tokens and the line scanners.
#include "markup/lines.h"

#include <new>
#include <string>
#include <unordered_map>

#include "markup/blanks.hpp"
#include "markup/extensions.h"
#include "markup/metadata_line.hpp"
#include "markup/scan_within.hpp"
#include "markup/scanners.h"

namespace
{

using corvelle::is_blank_mark;
using corvelle::is_line_end_mark;

bool is_single_space(const token *t, const char *source)
{
    return t->type == TOKEN_TEXT && t->len == 1 && source[t->start] == ' ';
}

bool is_blank_byte(char c)
{
    return c == ' ' || c == '\t';
}

// Removes one child of line, wherever it stands in the chain.
void remove_child(token *line, token *t)
{
    if (t == line->child)
        token_drop_first_child(line);
    else if (t == line->child->tail)
        token_drop_last_child(line);
    else {
        token_unlink(t);
        token_destroy(t);
    }
}

constexpr size_t nowhere = static_cast<size_t>(-1);

// What walks over the rest of a line found. A nested list or quote
// classifies its lines again at every level with only their front stripped,
// the rest of each line as it was; walking that rest again made a line cost
// its length times its depth.
struct line_memo {
    // The marks of run_type and blanks from run_from on end at a token that
    // is neither, at run_end.
    uint16_t run_type = 0;
    size_t run_from = 0;
    size_t run_end = 0;
    // The first pipe from pipes_from on is at pipe_at; nowhere when none.
    size_t pipes_from = nowhere;
    size_t pipe_at = nowhere;
};

// The memos of the lines of one parse, its block parse classifying the
// lines again. A line classified outside any block parse belongs to a new
// tokenization, whose tokens may reuse the addresses of the old.
struct parse_memos {
    const cvl_engine *engine = nullptr;
    std::unordered_map<const token *, line_memo> lines;
};
thread_local parse_memos memos;

// The memo of a line of a nested parse, if one was kept.
line_memo *memo_of(const cvl_engine *engine, const token *line)
{
    if (engine->recursion_depth == 0 || memos.engine != engine) {
        if (!memos.lines.empty()) std::unordered_map<const token *, line_memo>().swap(memos.lines);
        memos.engine = engine;
    }
    const auto found = memos.lines.find(line);
    return found != memos.lines.end() ? &found->second : nullptr;
}

// Walks shorter than this are cheap to take again: only the long lines of
// deep blocks are worth the memory of a memo.
constexpr size_t walk_worth_keeping = 16;

// A new memo for a line of a nested parse; NULL outside one or when out of
// memory.
line_memo *new_memo(const cvl_engine *engine, const token *line)
{
    if (engine->recursion_depth == 0 || line == nullptr) return nullptr;
    try {
        return &memos.lines[line];
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

struct classifier {
    cvl_engine *engine;
    token *line;
    const char *source;
    bool compatibility;
    line_memo *memo;

    // Where the line's remaining tokens begin: after a re-parse has stripped
    // a quote marker or indentation, the scanners look at what is left.
    const char *line_start() const
    {
        return source + (line->child ? line->child->start : line->start);
    }
    // Metadata lives only at the top of the text, where a line begins in the
    // source; stripped lines of nested blocks never start there.
    const char *source_line_start() const { return source + line->start; }
    const char *at(const token *t) const { return source + t->start; }

    // The line's memo, made when a walk is worth keeping.
    line_memo *memo_to_keep()
    {
        if (memo == nullptr) memo = new_memo(engine, line);
        return memo;
    }

    size_t scan(size_t (*scanner)(const char *), const char *from) const;
    size_t scan_atx(const char *from) const;
    uint16_t classify();
    bool ends_in_content() const;
    uint16_t text_line();
    bool other_after_marks(const token *v, bool hyphens, size_t &count);
    uint16_t rule_or_list(token *v, bool hyphens);
    bool blank_follows(const token *v) const;
    void drop_blanks_after(token *v);
    bool list_item(token *v);
    uint16_t enumerator(token *v);
    uint16_t header(token *v);
    uint16_t definition(const token *v, const char *start) const;
    uint16_t comment_mark(token *v, uint16_t alone);
    uint16_t fence(token *v);
    uint16_t contents(const token *v) const;
    bool pipe_from(const token *v);
    void table_test(token *v);
};

// A match in this source, whose NUL bytes before its end are bytes of
// their lines.
size_t classifier::scan(size_t (*scanner)(const char *), const char *from) const
{
    return corvelle::scan_within(scanner, from, source + engine->source->length);
}

// The ATX scanner refuses a line of marks and blanks alone with a match of
// its own that scan() cannot tell from a failed one. Taking a NUL for the
// line's end, it would refuse "# #" before a NUL inside the source too,
// though the line goes on: there it sees the run alone, ended by a byte that
// is neither a character nor a line end, as that NUL is.
size_t classifier::scan_atx(const char *from) const
{
    const char *end = from;
    while (size_t n = corvelle::mark_or_blank_at(end))
        end += n;
    if (*end != '\0' || end == source + engine->source->length) return cvl_scan_atx(from);
    const std::string run = std::string(from, end) + '\xFF';
    return cvl_scan_atx(run.c_str());
}

uint16_t classifier::text_line()
{
    if (engine->allow_meta && !compatibility &&
        corvelle::starts_metadata_entry(source_line_start(), source + engine->source->length))
        return TOKEN_LINE_META;
    return TOKEN_LINE_PLAIN;
}

// Whether a token other than a blank or a mark of v's type follows v on its
// line; when none does, count holds the marks from v on.
bool classifier::other_after_marks(const token *v, bool hyphens, size_t &count)
{
    if (memo != nullptr && memo->run_type == v->type && memo->run_from <= v->start &&
        v->start < memo->run_end)
        return true;
    count = v->len;
    size_t steps = 0;
    for (const token *w = v->next; w != nullptr && !is_line_end_mark(w->type);
         w = w->next, steps++) {
        if (w->type == v->type)
            count += hyphens ? w->len : 1;
        else if (!is_blank_mark(w->type) && !is_single_space(w, source)) {
            if (line_memo *kept = steps >= walk_worth_keeping ? memo_to_keep() : nullptr) {
                kept->run_type = v->type;
                kept->run_from = v->start;
                kept->run_end = w->start;
            }
            return true;
        }
    }
    return false;
}

// Rules of "*", "_" and hyphens: three or more marks with only blanks between.
uint16_t classifier::rule_or_list(token *v, bool hyphens)
{
    size_t count = 0;
    if (!other_after_marks(v, hyphens, count) && count >= 3) return TOKEN_LINE_HR;
    if (v->type != TOKEN_MARK_UNDERSCORE && list_item(v)) return TOKEN_LINE_LIST_BULLETED;
    return TOKEN_LINE_PLAIN;
}

// A list marker is followed by a space or tab.
bool classifier::blank_follows(const token *v) const
{
    return v->next != nullptr && is_blank_byte(source[v->next->start]);
}

// The blanks after a list marker are not part of the item's text.
void classifier::drop_blanks_after(token *v)
{
    while (v->next != nullptr && is_blank_mark(v->next->type))
        remove_child(line, v->next);
    if (v->next != nullptr && v->next->type == TOKEN_TEXT) {
        token_trim_leading_whitespace(v->next, source);
        if (v->next->len == 0) remove_child(line, v->next);
    }
}

// A bullet is one "*", "-" or "+" with a blank after it.
bool classifier::list_item(token *v)
{
    if (v->len != 1 || !blank_follows(v)) return false;
    v->type = TOKEN_MARK_LIST_BULLET;
    drop_blanks_after(v);
    return true;
}

uint16_t classifier::enumerator(token *v)
{
    if (v->next == nullptr || blank_follows(v)) {
        v->type = TOKEN_MARK_LIST_ENUMERATOR;
        drop_blanks_after(v);
        return TOKEN_LINE_LIST_ENUMERATED;
    }
    v->type = TOKEN_TEXT;
    return TOKEN_LINE_PLAIN;
}

uint16_t classifier::header(token *v)
{
    if (scan_atx(at(v)) == 0) return TOKEN_LINE_PLAIN;
    const uint16_t level = v->type - TOKEN_MARK_HASH_1; // 0-5
    v->type = static_cast<token_type>(v->type + (TOKEN_MARK_HEADER_1 - TOKEN_MARK_HASH_1));
    // A closing run of "#" before the line end becomes a closing marker. It
    // stands apart from the title after a blank, or follows the opening
    // marker; the "#" of "C#" belongs to the title.
    token *w = line->child->tail;
    while (w != nullptr && (is_blank_mark(w->type) ||
                            (w->type >= TOKEN_MARK_LINE_BREAK && w->type <= TOKEN_MARK_LINE_END)))
        w = w->prev;
    if (w != nullptr && w->type >= TOKEN_MARK_HASH_1 && w->type <= TOKEN_MARK_HASH_6 &&
        (w->prev == v || corvelle::blank_before(source, w->start, w->prev->start) != 0))
        w->type = static_cast<token_type>(w->type + (TOKEN_MARK_HEADER_1 - TOKEN_MARK_HASH_1));
    return static_cast<uint16_t>(TOKEN_LINE_ATX_1 + level);
}

// A definition line by the bracket that opens it; start is where the
// scanners look, at or before that bracket.
uint16_t classifier::definition(const token *v, const char *start) const
{
    const bool notes = (engine->extensions & EXT_NOTES) != 0;
    switch (v->type) {
    case TOKEN_MARK_BRACKET_LEFT: {
        const size_t match =
            scan(compatibility ? cvl_scan_link_def : cvl_scan_link_def_attrs, start);
        return match != 0 ? TOKEN_LINE_DEF_LINK : TOKEN_LINE_PLAIN;
    }
    case TOKEN_MARK_BRACKET_ABBREVIATION_LEFT:
        if (notes)
            return scan(cvl_scan_abbr_def, start) ? TOKEN_LINE_DEF_ABBREVIATION : TOKEN_LINE_PLAIN;
        break;
    case TOKEN_MARK_BRACKET_FOOTNOTE_LEFT:
        if (notes)
            return scan(cvl_scan_note_def, start) ? TOKEN_LINE_DEF_FOOTNOTE : TOKEN_LINE_PLAIN;
        break;
    case TOKEN_MARK_BRACKET_GLOSSARY_LEFT:
        if (notes)
            return scan(cvl_scan_gloss_def, start) ? TOKEN_LINE_DEF_GLOSSARY : TOKEN_LINE_PLAIN;
        break;
    case TOKEN_MARK_BRACKET_CITATION_LEFT:
        if (notes)
            return scan(cvl_scan_cite_def, start) ? TOKEN_LINE_DEF_CITATION : TOKEN_LINE_PLAIN;
        break;
    default:
        return TOKEN_LINE_PLAIN;
    }
    // Without the note syntax a note opener begins a link label.
    return scan(cvl_scan_link_def, start) ? TOKEN_LINE_DEF_LINK : TOKEN_LINE_PLAIN;
}

// "<!--" or "-->" alone on its line.
uint16_t classifier::comment_mark(token *v, uint16_t alone)
{
    token *next = v->next;
    if (next == nullptr || (is_line_end_mark(next->type) && next->next == nullptr)) return alone;
    return TOKEN_LINE_PLAIN;
}

uint16_t classifier::fence(token *v)
{
    if (compatibility) return TOKEN_LINE_PLAIN;
    const uint16_t size = v->len <= 3 ? 0 : v->len == 4 ? 1 : 2;
    if (scan(cvl_scan_fence, at(v)) != 0)
        return static_cast<uint16_t>(TOKEN_LINE_FENCE_BACKTICK_3 + size);
    if (scan(cvl_scan_fence_info, at(v)) != 0)
        return static_cast<uint16_t>(TOKEN_LINE_FENCE_BACKTICK_START_3 + size);
    return TOKEN_LINE_PLAIN;
}

// A table of contents stands alone on its line: the block writes only the
// list, so a mark with words after it is running text, written as typed.
uint16_t classifier::contents(const token *v) const
{
    if (compatibility) return TOKEN_LINE_PLAIN;
    for (const token *w = v->next; w != nullptr && !is_line_end_mark(w->type); w = w->next)
        if (!is_blank_mark(w->type) && !corvelle::is_blank_text(w, source)) return TOKEN_LINE_PLAIN;
    return TOKEN_LINE_TOC;
}

// Whether a pipe stands at or after v.
bool classifier::pipe_from(const token *v)
{
    if (memo != nullptr && memo->pipes_from <= v->start &&
        (memo->pipe_at == nowhere || v->start <= memo->pipe_at))
        return memo->pipe_at != nowhere;
    const token *w = v;
    size_t steps = 0;
    for (; w != nullptr && w->type != TOKEN_MARK_PIPE; w = w->next)
        steps++;
    if (line_memo *kept = steps >= walk_worth_keeping ? memo_to_keep() : nullptr) {
        kept->pipes_from = v->start;
        kept->pipe_at = w != nullptr ? w->start : nowhere;
    }
    return w != nullptr;
}

void classifier::table_test(token *v)
{
    if (pipe_from(v))
        line->type = scan(cvl_scan_table_separator, line_start()) != 0 ? TOKEN_LINE_TABLE_SEPARATOR
                                                                       : TOKEN_LINE_TABLE;
}

// A line end only ever closes a line, so a line whose last token before it
// is neither blank nor a line end is not blank. This spares the walk over
// the indentation, which grows with the nesting depth at every re-parse.
bool classifier::ends_in_content() const
{
    const token *last = line->child->tail;
    if (last->type == TOKEN_MARK_LINE_BREAK || last->type == TOKEN_MARK_LINE_END) last = last->prev;
    return last != nullptr && !is_blank_mark(last->type) && last->type != TOKEN_MARK_LINE_BREAK &&
           last->type != TOKEN_MARK_LINE_END;
}

uint16_t classifier::classify()
{
    token *v = line->child;
    if (v == nullptr) return TOKEN_LINE_EMPTY;
    if (v->type == TOKEN_MARK_SPACES_SHORT || is_single_space(v, source)) {
        v = v->next;
        if (v == nullptr) return TOKEN_LINE_EMPTY;
    }

    uint16_t type = TOKEN_LINE_PLAIN;
    switch (v->type) {
    case TOKEN_MARK_LINE_BREAK:
    case TOKEN_MARK_LINE_END:
        engine->allow_meta = false;
        return TOKEN_LINE_EMPTY;
    case TOKEN_MARK_TAB:
    case TOKEN_MARK_SPACES_4:
        if (!ends_in_content() && cvl_line_chain_is_blank(v)) {
            engine->allow_meta = false;
            return TOKEN_LINE_EMPTY;
        }
        return v->type == TOKEN_MARK_TAB ? TOKEN_LINE_INDENTED_TAB : TOKEN_LINE_INDENTED_SPACE;
    case TOKEN_TEXT:
        type = text_line();
        break;
    case TOKEN_MARK_STAR:
    case TOKEN_MARK_UNDERSCORE:
        type = rule_or_list(v, false);
        break;
    case TOKEN_MARK_DASH_EM:
    case TOKEN_MARK_DASH_EN:
        if (scan(cvl_scan_rule, at(v)) != 0)
            type = TOKEN_LINE_SETEXT_2;
        else
            type = rule_or_list(v, true);
        break;
    case TOKEN_MARK_PLUS:
        if (v->next != nullptr && list_item(v)) type = TOKEN_LINE_LIST_BULLETED;
        break;
    case TOKEN_MARK_ENUMERATOR:
        type = enumerator(v);
        break;
    case TOKEN_MARK_ANGLE_RIGHT:
        v->type = TOKEN_MARK_BLOCKQUOTE;
        return TOKEN_LINE_BLOCKQUOTE;
    case TOKEN_MARK_HASH_1:
    case TOKEN_MARK_HASH_2:
    case TOKEN_MARK_HASH_3:
    case TOKEN_MARK_HASH_4:
    case TOKEN_MARK_HASH_5:
    case TOKEN_MARK_HASH_6:
        type = header(v);
        break;
    case TOKEN_MARK_BRACKET_LEFT:
    case TOKEN_MARK_BRACKET_ABBREVIATION_LEFT:
    case TOKEN_MARK_BRACKET_FOOTNOTE_LEFT:
    case TOKEN_MARK_BRACKET_GLOSSARY_LEFT:
    case TOKEN_MARK_BRACKET_CITATION_LEFT:
        type = definition(v, line_start());
        break;
    case TOKEN_MARK_ANGLE_LEFT:
        type = scan(cvl_scan_html_block, line_start()) != 0 ? TOKEN_LINE_HTML : TOKEN_LINE_PLAIN;
        break;
    case TOKEN_MARK_HTML_COMMENT_OPEN:
        type = comment_mark(v, TOKEN_LINE_HTML_COMMENT_START);
        break;
    case TOKEN_MARK_HTML_COMMENT_CLOSE:
        type = comment_mark(v, TOKEN_LINE_HTML_COMMENT_END);
        break;
    case TOKEN_MARK_BACKTICKS:
        type = fence(v);
        break;
    case TOKEN_MARK_COLON:
        if (!compatibility && scan(cvl_scan_definition, at(v)) != 0) type = TOKEN_LINE_DEFINITION;
        break;
    case TOKEN_MARK_EQUALS:
        if (scan(cvl_scan_rule, at(v)) != 0) type = TOKEN_LINE_SETEXT_1;
        break;
    case TOKEN_MARK_PIPE:
        if (compatibility) type = text_line();
        break;
    case TOKEN_MARK_TOC:
    case TOKEN_MARK_TOC_LEVEL:
    case TOKEN_MARK_TOC_RANGE:
        type = contents(v);
        break;
    default:
        break;
    }

    if (type == TOKEN_LINE_PLAIN && !compatibility) {
        line->type = type;
        table_test(v);
        return line->type;
    }
    return type;
}

} // namespace

extern "C" {

void cvl_line_classify(cvl_engine *engine, token *line)
{
    if (engine == nullptr || line == nullptr || engine->source == nullptr) return;
    classifier c{engine, line, engine->source->text, (engine->extensions & EXT_COMPATIBILITY) != 0,
                 memo_of(engine, line)};
    line->type = c.classify();
}

uint16_t cvl_line_definition_type(cvl_engine *engine, const token *first)
{
    if (engine == nullptr || first == nullptr || engine->source == nullptr) return TOKEN_LINE_PLAIN;
    const classifier c{engine, nullptr, engine->source->text,
                       (engine->extensions & EXT_COMPATIBILITY) != 0, nullptr};
    return c.definition(first, c.at(first));
}

bool cvl_line_chain_is_blank(token *first)
{
    for (token *t = first; t != nullptr; t = t->next) {
        if (t->type == TOKEN_MARK_LINE_BREAK || t->type == TOKEN_MARK_LINE_END) return true;
        if (!is_blank_mark(t->type)) return false;
    }
    return true;
}

} // extern "C"
