// Inline rules of the HTML writer: markers, escapes, smart typography, code
// spans with raw tails, math, super- and subscripts, metadata variables and
// CriticMarkup; and the code and math contexts.
#include <cstdlib>

#include "markup/blanks.hpp"
#include "markup/export.h"
#include "markup/html.h"
#include "markup/html_vocabulary.hpp"
#include "markup/labels.h"
#include "markup/metadata_settings.h"
#include "markup/reference_keys.hpp"
#include "markup/token_walk.hpp"
#include "markup/uncovered_bytes.hpp"
#include "markup/writer_tables.h"

using namespace corvelle_html;

namespace
{

// Types whose output is the same fixed text wherever they stand. export_inline checks this table
// before its switch, so a type listed here never reaches that switch. nullptr means the type has
// no fixed text.
const char *marker_text(uint16_t type)
{
    switch (type) {
    case 131:
        return "<em>";
    case 132:
        return "</em>";
    case 133:
        return "<strong>";
    case 134:
        return "</strong>";
    case 135:
        return "[";
    case 136:
        return "]";
    case 137:
        return "[>";
    case 138:
        return "[^";
    case 139:
        return "[?";
    case 140:
        return "[#";
    case 141:
        return "![";
    case 142:
        return "[%";
    case 143:
        return "(";
    case 144:
        return ")";
    case 145:
        return "&lt;";
    case 146:
    case 94:
        return "&gt;";
    case 147:
        return "{{";
    case 148:
        return "}}";
    case 149:
    case 150:
        return "&amp;";
    case 154:
        return ":";
    case 176:
        return "=";
    case 182:
        return "\t";
    case 183:
    case 184:
        return " ";
    case 85:
        return "{++";
    case 86:
        return "++}";
    case 87:
        return "{--";
    case 88:
        return "--}";
    case 89:
        return "{&gt;&gt;";
    case 90:
        return "&lt;&lt;}";
    case 91:
        return "{~~";
    case 92:
        return "~&gt;";
    case 93:
        return "~";
    case 95:
        return "~~}";
    case 96:
        return "{==";
    case 97:
        return "==}";
    default:
        return nullptr;
    }
}

// A line end or line break that closes its chain writes nothing, so a paragraph's output does not
// end in a stray newline or <br />.
bool is_last_child(const token *t)
{
    return t->next == nullptr;
}

void write_escape(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    // The escaped character is the byte after the backslash. A one-byte escape token yields '\0'.
    // An escaped space becomes a non-breaking space unless compatibility mode is on.
    char escaped = t->len > 1 ? source[t->start + 1] : '\0';
    if (escaped == ' ' && !(state->extensions & EXT_COMPATIBILITY))
        d_string_append(out, "&nbsp;");
    else
        cvl_html_print_char(out, static_cast<signed char>(escaped), false, false);
}

void write_smart(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    // Without EXT_SMART every mark is written as typed or as its plain character. A quote with no
    // partner stays literal even with EXT_SMART, because only a matched pair can tell opening from
    // closing.
    bool smart = state->extensions & EXT_SMART;
    uint16_t q = state->quotes_language;
    switch (t->type) {
    case TOKEN_MARK_APOSTROPHE:
    case TOKEN_MARK_DASH_EM:
    case TOKEN_MARK_DASH_EN:
    case TOKEN_MARK_ELLIPSIS:
        if (smart)
            cvl_html_print_smart(out, t->type, state);
        else
            append_source(out, source, t);
        return;
    case TOKEN_MARK_QUOTE_SINGLE:
        if (!smart || !t->partner)
            d_string_append(out, "'");
        else
            d_string_append(out, quote_entity(opens(t) ? OPEN_SINGLE : CLOSE_SINGLE, q));
        return;
    case TOKEN_MARK_QUOTE_DOUBLE:
        if (!smart || !t->partner)
            d_string_append(out, "&quot;");
        else
            d_string_append(out, quote_entity(opens(t) ? OPEN_DOUBLE : CLOSE_DOUBLE, q));
        return;
    // Backticks partnered with two apostrophes form a typographic double-quote pair. Backticks
    // with any other partner open or close a code element. Unpartnered backticks are written as
    // typed.
    case TOKEN_MARK_BACKTICKS:
        if (t->partner && t->partner->type == TOKEN_MARK_QUOTE_APOSTROPHES) {
            if (smart)
                d_string_append(out, quote_entity(OPEN_DOUBLE, q));
            else
                append_source(out, source, t);
        } else if (t->partner) {
            d_string_append(out, opens(t) ? "<code>" : "</code>");
        } else {
            append_source(out, source, t);
        }
        return;
    case TOKEN_MARK_QUOTE_APOSTROPHES:
        if (!smart || !t->partner)
            d_string_append(out, "''");
        else
            d_string_append(out, quote_entity(CLOSE_DOUBLE, q));
        return;
    case TOKEN_MARK_HTML_COMMENT_OPEN:
        // With smart typography the comment's two hyphens become one en-dash entity, the same one
        // print_smart writes for an en dash.
        d_string_append(out, smart ? "&lt;!&#8211;" : "&lt;!--");
        return;
    case TOKEN_MARK_HTML_COMMENT_CLOSE:
        d_string_append(out, smart ? "&#8211;&gt;" : "--&gt;");
        return;
    }
}

// These token types hold only whitespace, so a span edge made of one of them is dropped whole
// instead of being trimmed byte by byte.
bool is_blank_run(const token *t)
{
    return t->type == TOKEN_MARK_TAB || t->type == TOKEN_MARK_SPACES_4 ||
           t->type == TOKEN_MARK_SPACES_SHORT || t->type == TOKEN_MARK_LINE_END;
}

bool is_blank_byte(char c)
{
    return c == ' ' || c == '\t';
}

void write_code_span(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    token *opener = t->child;
    token *closer = opener ? opener->partner : nullptr;
    if (!opener) {
        append_source(out, source, t);
        return;
    }
    // A raw-filter span right after the code span turns it into raw output for the formats that
    // the filter accepts.
    const bool raw = t->next && t->next->type == TOKEN_SPAN_RAW_FILTER;
    token *first = opener->next;
    if (first && first != closer) {
        // The edge tokens are trimmed so that padding inside the backticks is not written. A
        // whitespace-run token is retyped to TOKEN_BLOCK_EMPTY_LINE, which the code writer passes
        // over. A text token has its range narrowed, so text " a " that is both first and last
        // becomes "a" (start plus 1, len 3 to 1).
        if (is_blank_run(first)) {
            first->type = TOKEN_BLOCK_EMPTY_LINE;
        } else if (first->type == TOKEN_TEXT) {
            while (first->len > 0 && is_blank_byte(source[first->start])) {
                first->start++;
                first->len--;
            }
        }
    }
    token *last = closer ? closer->prev : nullptr;
    if (last && last != opener) {
        if (is_blank_run(last)) {
            last->type = TOKEN_BLOCK_EMPTY_LINE;
        } else if (last->type == TOKEN_TEXT) {
            while (last->len > 0 && is_blank_byte(source[last->start + last->len - 1]))
                last->len--;
        }
    }
    // The markers themselves are retyped so that the code chain below writes nothing for them.
    // This is why the span can be written only once.
    opener->type = TOKEN_BLOCK_EMPTY_LINE;
    if (closer) closer->type = TOKEN_BLOCK_EMPTY_LINE;
    // Raw output copies the source bytes between the markers, not the tokens, so the edge trimming
    // above does not apply to it. If the closer is missing, the copy runs to the span's end.
    if (raw) {
        if (cvl_raw_token_accepts(t->next, source, OUT_HTML)) {
            size_t from = opener->start + opener->len;
            size_t to = closer ? closer->start : t->start + t->len;
            if (to > from) {
                // The content as written, the markers of a quote it runs over
                // as blanks; the blanks stay, those the trimming above left
                // uncovered too.
                const corvelle::uncovered_bytes markers(t);
                std::string content(source + from, to - from);
                for (size_t i = 0; i < content.size();) {
                    // The loop steps over whole blanks as blank_at measures them, so a blank
                    // several bytes long is never partly replaced. Only non-blank bytes held by a
                    // quote's markers become spaces.
                    const size_t blank = corvelle::blank_at(source + from + i);
                    if (!blank && markers.holds(from + i)) content[i] = ' ';
                    i += blank ? blank : 1;
                }
                append_source_bytes(out, content.data(), content.size());
            }
        }
        // The raw filter token that follows is claimed by the skip counter, whether or not its
        // format accepted the content, so it is never written as text.
        state->skip_count = 1;
        return;
    }
    d_string_append(out, "<code>");
    cvl_html_export_code_chain(out, source, t->child, state);
    d_string_append(out, "</code>");
}

// The key is the variable's whole inner text, which holds every variable
// nested in it: it is made only when there is metadata to look it up in,
// read from the index when long, and freed before the nested ones are
// written, so that nesting costs neither the square of the text in time nor
// a copy of it per level in memory.
const char *variable_value(const char *source, token *t, cvl_writer_state *state)
{
    // With no metadata the key is never built. A null result makes write_variable write the
    // variable's children instead.
    if (cvl_meta_table_count(state->meta) == 0) return nullptr;
    // When the index gives a key, it is looked up directly in the table. Otherwise the inner text
    // is copied, looked up and freed before returning.
    if (auto key = corvelle::indexed_key(source, state, t, 0, state->meta)) {
        const cvl_meta *meta = cvl_meta_table_find(state->meta, key->c_str());
        return meta ? meta->value : nullptr;
    }
    char *key = cvl_pair_inner_text(source, t);
    const char *value = key ? cvl_metadata_lookup(state, key) : nullptr;
    free(key);
    return value;
}

void write_variable(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    const char *value = variable_value(source, t, state);
    // A found value is escaped, with its line ends written as breaks. An unknown variable is
    // written through its children, so its braces and text remain visible.
    if (value)
        cvl_html_print_text(out, value, false, true);
    else
        write_children(out, source, t, state);
}

void write_math_span(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    d_string_append(out, "<span class=\"math\">");
    cvl_html_export_math_chain(out, source, t->child, state);
    d_string_append(out, "</span>");
}

void write_math_delimiter(DString *out, token *t)
{
    static const char *const bare[] = {"\\(", "\\)", "\\[", "\\]", "$", "$$"};
    // This indexing assumes the six delimiter types are consecutive and start at
    // TOKEN_MARK_MATH_PAREN_OPEN. An unpartnered delimiter is written exactly as typed.
    int i = t->type - TOKEN_MARK_MATH_PAREN_OPEN;
    if (!t->partner) {
        d_string_append(out, bare[i]);
        return;
    }
    switch (t->type) {
    case TOKEN_MARK_MATH_PAREN_OPEN:
        d_string_append(out, "<span class=\"math\">\\(");
        return;
    case TOKEN_MARK_MATH_PAREN_CLOSE:
        d_string_append(out, "\\)</span>");
        return;
    case TOKEN_MARK_MATH_BRACKET_OPEN:
        d_string_append(out, "<span class=\"math\">\\[");
        return;
    case TOKEN_MARK_MATH_BRACKET_CLOSE:
        d_string_append(out, "\\]</span>");
        return;
    // A single dollar pair becomes inline delimiters. The default case, the double dollar, becomes
    // display delimiters. opens() chooses between the span-opening and span-closing form.
    case TOKEN_MARK_MATH_DOLLAR:
        d_string_append(out, opens(t) ? "<span class=\"math\">\\(" : "\\)</span>");
        return;
    default:
        d_string_append(out, opens(t) ? "<span class=\"math\">\\[" : "\\]</span>");
        return;
    }
}

void write_script_mark(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    bool super = t->type == TOKEN_MARK_CARET;
    // A partnered mark opens or closes the element. An unpartnered one-byte mark is literal. A
    // longer unpartnered mark wraps only its first child token, not that child's siblings.
    if (t->partner) {
        if (opens(t))
            d_string_append(out, super ? "<sup>" : "<sub>");
        else
            d_string_append(out, super ? "</sup>" : "</sub>");
    } else if (t->len == 1) {
        d_string_append(out, super ? "^" : "~");
    } else {
        d_string_append(out, super ? "<sup>" : "<sub>");
        cvl_html_export_token(out, source, t->child, state);
        d_string_append(out, super ? "</sup>" : "</sub>");
    }
}

// The pair's opening marker and its partner are retyped consumed, then the
// content is written plain or inside the element.
void write_critic_content(DString *out, const char *source, token *t, cvl_writer_state *state,
                          const char *open, const char *close)
{
    // The child is the pair's opening marker. Retyping it and its partner keeps the braces and
    // arrows out of the written content.
    if (t->child) {
        t->child->type = TOKEN_BLOCK_EMPTY_LINE;
        if (t->child->partner) t->child->partner->type = TOKEN_BLOCK_EMPTY_LINE;
    }
    if (open) d_string_append(out, open);
    write_children(out, source, t, state);
    if (close) d_string_append(out, close);
}

// While changes are reviewed a change is written with its tags; once they
// are accepted or rejected it is either kept as plain content or dropped.
void write_change(DString *out, const char *source, token *t, cvl_writer_state *state, bool decided,
                  bool kept, const char *open, const char *close)
{
    // Once changes are decided, a change that is not kept writes nothing at all, including its
    // children.
    if (!decided)
        write_critic_content(out, source, t, state, open, close);
    else if (kept)
        write_critic_content(out, source, t, state, nullptr, nullptr);
}

void write_critic(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    bool accept = state->extensions & EXT_CRITIC_ACCEPT;
    bool reject = state->extensions & EXT_CRITIC_REJECT;
    bool decided = accept || reject;
    // Every change except a highlight is collected when critic_changes exists, and this happens
    // before the mode decides whether the change is written.
    if (t->type != TOKEN_SPAN_CRITIC_HIGHLIGHT && state->critic_changes)
        stack_push(state->critic_changes, t);
    // Accepting keeps additions and drops deletions, and rejecting does the reverse. If both flags
    // are set, additions and deletions are both dropped. Once decided, comments are always dropped
    // and highlights are kept as plain text. Under accept, {~~a~>b~~} gives "b".
    switch (t->type) {
    case TOKEN_SPAN_CRITIC_ADD:
        write_change(out, source, t, state, decided, !reject, "<ins>", "</ins>");
        return;
    case TOKEN_SPAN_CRITIC_DEL:
        write_change(out, source, t, state, decided, !accept, "<del>", "</del>");
        return;
    case TOKEN_SPAN_CRITIC_COMMENT:
        write_change(out, source, t, state, decided, false, "<span class=\"critic comment\">",
                     "</span>");
        return;
    case TOKEN_SPAN_CRITIC_SUB_OLD:
        // A substitution half whose other half is not its neighbour is written through its
        // children, in every mode.
        if (!t->next || t->next->type != TOKEN_SPAN_CRITIC_SUB_NEW)
            write_children(out, source, t, state);
        else
            write_change(out, source, t, state, decided, !accept, "<del>", "</del>");
        return;
    case TOKEN_SPAN_CRITIC_SUB_NEW:
        if (!t->prev || t->prev->type != TOKEN_SPAN_CRITIC_SUB_OLD)
            write_children(out, source, t, state);
        else
            write_change(out, source, t, state, decided, !reject, "<ins>", "</ins>");
        return;
    default: // highlight
        write_change(out, source, t, state, decided, true, "<mark>", "</mark>");
        return;
    }
}

} // namespace

namespace corvelle_html
{

// Returns true when the token was written here and false to leave it to the caller. Fixed-text
// markers are handled first, through marker_text.
bool export_inline(DString *out, const char *source, token *t, cvl_writer_state *state)
{
    if (const char *text = marker_text(t->type)) {
        d_string_append(out, text);
        return true;
    }
    switch (t->type) {
    case TOKEN_MARK_ESCAPE:
        write_escape(out, source, t, state);
        return true;
    case TOKEN_MARK_LINE_BREAK:
        // newline_run set to 1 records that the output now ends in one newline, so the padding
        // written after it counts that newline.
        if (!is_last_child(t)) {
            d_string_append(out, "<br />\n");
            state->newline_run = 1;
        }
        return true;
    case TOKEN_MARK_LINE_END:
        if (!is_last_child(t)) d_string_append_char(out, '\n');
        return true;
    case TOKEN_SPAN_BRACKET_VARIABLE:
        write_variable(out, source, t, state);
        return true;
    case TOKEN_SPAN_CODE:
        write_code_span(out, source, t, state);
        return true;
    case TOKEN_SPAN_MATH:
        write_math_span(out, source, t, state);
        return true;
    case 170:
    case 171:
    case 172:
    case 173:
    case 174:
    case 175:
        write_math_delimiter(out, t);
        return true;
    case TOKEN_MARK_CARET:
    case TOKEN_MARK_TILDE:
        write_script_mark(out, source, t, state);
        return true;
    case 151:
    case 152:
    case 155:
    case 156:
    case 157:
    case 158:
    case 159:
    case 164:
    case 167:
    case 168:
        write_smart(out, source, t, state);
        return true;
    case 98:
    case 99:
    case 100:
    case 101:
    case 102:
    case 103:
        write_critic(out, source, t, state);
        return true;
    default:
        return false;
    }
}

} // namespace corvelle_html

namespace
{

// Writes what a token shows in code context ahead of its children and says
// whether they follow; the walk that calls it writes them.
bool open_code_token(DString *out, const char *source, token *t)
{
    // emit_start is recorded before anything is written. close_code_token closes the range after
    // the children, so a parent's range covers everything the children wrote. The function returns
    // true only for tokens whose children the walk must enter.
    t->emit_start = out->length;
    switch (t->type) {
    case 89:
        d_string_append(out, "{&gt;&gt;");
        break;
    case 90:
        d_string_append(out, "&lt;&lt;}");
        break;
    case 92:
        d_string_append(out, "~&gt;");
        break;
    case 93:
        d_string_append(out, "~");
        break;
    case 94:
    case 146:
        d_string_append(out, "&gt;");
        break;
    case 145:
        d_string_append(out, "&lt;");
        break;
    case 149:
        d_string_append(out, "&amp;");
        break;
    case 159:
        d_string_append(out, "&quot;");
        break;
    case TOKEN_MARK_ESCAPE: {
        d_string_append_char(out, '\\');
        char escaped = t->len > 1 ? source[t->start + 1] : '\0';
        // An escaped space followed by a retyped empty token, such as a code span's trimmed
        // trailing blank run, loses its space, and only the backslash is written.
        bool dropped = escaped == ' ' && t->next && t->next->type == TOKEN_BLOCK_EMPTY_LINE;
        if (!dropped) cvl_html_print_char(out, static_cast<signed char>(escaped), false, false);
        break;
    }
    // The ampersand is escaped and the rest of the entity is copied from the source. For example,
    // "&lt;" (len 4) becomes "&amp;" plus "lt;", so the browser shows the entity as typed.
    case 150: // "&amp;" in any letter case, shown as typed
    case TOKEN_MARK_HTML_ENTITY:
        d_string_append(out, "&amp;");
        if (t->len > 1) d_string_append_bytes(out, source + t->start + 1, t->len - 1);
        break;
    case 167:
        d_string_append(out, "&lt;!--");
        break;
    case 168:
        d_string_append(out, "--&gt;");
        break;
    case 170:
        d_string_append(out, "\\\\(");
        break;
    case 171:
        d_string_append(out, "\\\\)");
        break;
    case 172:
        d_string_append(out, "\\\\[");
        break;
    case 173:
        d_string_append(out, "\\\\]");
        break;
    case 174:
        d_string_append(out, "$");
        break;
    case 175:
        d_string_append(out, "$$");
        break;
    case TOKEN_MARK_CARET:
    case TOKEN_MARK_TILDE:
        // A mark with a child writes only the mark and lets the walk write the child. A mark
        // without a child writes its source.
        if (t->child) {
            d_string_append(out, t->type == TOKEN_MARK_CARET ? "^" : "~");
            return true;
        }
        append_source(out, source, t);
        break;
    case TOKEN_MARK_LIST_BULLET:
    case TOKEN_MARK_LIST_ENUMERATOR: {
        append_source(out, source, t);
        // The blanks the line classifier took off after the marker, read as
        // the lexer reads them.
        size_t end = t->start + t->len;
        // When there is no next token the limit is unbounded, so the blanks are copied until
        // blank_at finds none.
        size_t limit = t->next ? t->next->start : (size_t)-1;
        for (size_t blank; end < limit && (blank = corvelle::blank_at(source + end)) > 0;
             end += blank)
            d_string_append_bytes(out, source + end, blank);
        break;
    }
    case TOKEN_MARK_FENCE:
        // The token after a fence is retyped empty, so it writes nothing when the walk reaches it.
        if (t->next) t->next->type = TOKEN_BLOCK_EMPTY_LINE;
        break;
    case TOKEN_BLOCK_EMPTY_LINE:
        break;
    default:
        // A token with children is written only through them. A leaf writes its source bytes
        // unescaped by this function.
        if (t->child) return true;
        append_source(out, source, t);
        break;
    }
    return false;
}

void close_code_token(const DString *out, token *t)
{
    // The range length is every byte written since emit_start, including the bytes the token's
    // children wrote.
    t->emit_len = out->length - t->emit_start;
}

// Code context writes every level as text and leaves the depth alone, so
// pairs nested in a code or math span far deeper than the call stack could
// follow are walked with their path on the heap, each chain passing over
// the tokens the skip counter claims.
void write_code_chain(DString *out, const char *source, token *first, cvl_writer_state *state)
{
    // A true result from the first callback sends the walk into the token's children. The second
    // callback closes that token's range after them. A token that is not entered is closed at
    // once.
    corvelle::walk_tokens(
        first,
        [&](token *t) {
            // A skipped token writes nothing and gets no new output range.
            if (state->skip_count > 0) {
                state->skip_count--;
                return false;
            }
            if (open_code_token(out, source, t)) return true;
            close_code_token(out, t);
            return false;
        },
        [&](token *t) { close_code_token(out, t); });
}

} // namespace

extern "C" void cvl_html_export_code_token(DString *out, const char *source, token *t,
                                           cvl_writer_state *state)
{
    if (!out || !t || !state) return;
    // A single token is written without the skip check, although its children still go through the
    // skip counter.
    if (open_code_token(out, source, t)) write_code_chain(out, source, t->child, state);
    close_code_token(out, t);
}

extern "C" void cvl_html_export_code_chain(DString *out, const char *source, token *first,
                                           cvl_writer_state *state)
{
    if (!out || !state) return;
    write_code_chain(out, source, first, state);
}

extern "C" void cvl_html_export_math_token(DString *out, const char *source, token *t,
                                           cvl_writer_state *state)
{
    if (!out || !t || !state) return;
    // The math span writes the surrounding element, so TeX delimiters here are written bare.
    // Everything else goes through the code writer and is escaped as code.
    switch (t->type) {
    case 170:
    case 171:
    case 172:
    case 173: {
        static const char *const forms[] = {"\\(", "\\)", "\\[", "\\]"};
        t->emit_start = out->length;
        // The four bracket types are written as typed in index order, counted from 170.
        d_string_append(out, forms[t->type - 170]);
        t->emit_len = out->length - t->emit_start;
        return;
    }
    case 174:
    case 175: {
        bool dollar = t->type == 174;
        t->emit_start = out->length;
        // A partnered dollar becomes the inline or display TeX delimiter on the matching side. An
        // unpartnered one stays as typed.
        if (!t->partner)
            d_string_append(out, dollar ? "$" : "$$");
        else if (opens(t))
            d_string_append(out, dollar ? "\\(" : "\\[");
        else
            d_string_append(out, dollar ? "\\)" : "\\]");
        t->emit_len = out->length - t->emit_start;
        return;
    }
    default:
        cvl_html_export_code_token(out, source, t, state);
        return;
    }
}

extern "C" void cvl_html_export_math_chain(DString *out, const char *source, token *first,
                                           cvl_writer_state *state)
{
    if (!state) return;
    // A null state writes nothing. Each token passes through cvl_html_export_math_token.
    write_unskipped(out, source, first, state, cvl_html_export_math_token);
}
