// The open/close pass: which delimiters may open and which may close a pair,
// decided from the bytes around them before pairing runs.
#include <cstdint>
#include <cstring>

#include "markup/core/char_class.h"
#include "markup/engine.h"
#include "markup/parse_passes.hpp"
#include "markup/uncovered_bytes.hpp"

namespace
{

using corvelle::uncovered_bytes;

constexpr uint16_t MAX_DEPTH = 1000;

size_t end_of(const token *t)
{
    return t->start + t->len;
}

// The bytes next to a token and the words around it, over one source.
class Surroundings
{
  public:
    Surroundings(const char *text, size_t length, const uncovered_bytes &stripped)
        : text_(text), length_(length), stripped_(stripped)
    {
    }

    // The byte before offset; NUL (a space) at the start of the text, and a
    // space for a byte that no token covers.
    unsigned char before(size_t offset) const
    {
        if (offset == 0) return '\0';
        return stripped_.holds(offset - 1) ? ' ' : static_cast<unsigned char>(text_[offset - 1]);
    }
    const uncovered_bytes &stripped() const { return stripped_; }
    unsigned char at(size_t offset) const
    {
        return offset >= length_ ? '\0' : static_cast<unsigned char>(text_[offset]);
    }

    static bool is_space(unsigned char c)
    {
        return c == ' ' || c == '\t' || c == '\0' || c == '\n' || c == '\r';
    }
    static bool is_boundary(unsigned char c) { return is_space(c) || char_is_punctuation(c); }
    static bool in_set(unsigned char c, const char *set) { return c && strchr(set, c); }

    // Start and end of the run of bytes from set around [start, end).
    size_t run_start(size_t start, const char *set) const
    {
        while (start > 0 && in_set(before(start), set))
            start--;
        return start;
    }
    size_t run_end(size_t end, const char *set) const
    {
        while (in_set(at(end), set))
            end++;
        return end;
    }

    // Length of the "*" run ending at offset (exclusive), after walking back
    // over the word that ends there.
    size_t stars_before_word(size_t offset) const
    {
        while (offset > 0 && !is_boundary(before(offset)))
            offset--;
        size_t stars = 0;
        while (offset > 0 && before(offset) == '*')
            offset--, stars++;
        return stars;
    }
    // Length of the "*" run after the word that starts at offset.
    size_t stars_after_word(size_t offset) const
    {
        while (!is_boundary(at(offset)))
            offset++;
        size_t stars = 0;
        while (at(offset) == '*')
            offset++, stars++;
        return stars;
    }

    // Whether c occurs in the space-delimited word before offset, or after
    // end.
    bool occurs_earlier_in_word(size_t offset, char c) const
    {
        for (; offset > 0 && !is_space(before(offset)); offset--)
            if (text_[offset - 1] == c) return true;
        return false;
    }
    bool occurs_later_in_word(size_t end, char c) const
    {
        for (; !is_space(at(end)); end++)
            if (text_[end] == c) return true;
        return false;
    }

    size_t next_boundary(size_t offset) const
    {
        while (!is_boundary(at(offset)))
            offset++;
        return offset;
    }

  private:
    const char *text_;
    size_t length_;
    const uncovered_bytes &stripped_;
};

// A run of "*" and "_" bytes holds one token per byte. Its extent and the
// star runs at the far ends of its neighbouring words are the same for every
// token of the run, so they are worked out once per run: a long run then
// costs linear time, not quadratic.
class Runs
{
  public:
    struct Extent {
        size_t first = 1, last = 0; // empty until computed
        bool holds(const token *t) const { return first <= t->start && end_of(t) <= last; }
    };

    explicit Runs(const Surroundings &s) : s_(s) {}

    const Extent &mixed(const token *t) { return around(t, "*_", mixed_); }
    const Extent &stars(const token *t) { return around(t, "*", stars_); }

    // L: the stars before the word that ends where the run starts.
    size_t stars_before(const Extent &run)
    {
        if (before_key_ != run.first) {
            before_key_ = run.first;
            before_ = s_.stars_before_word(run.first);
        }
        return before_;
    }
    // T: the stars after the word that starts where the run ends.
    size_t stars_after(const Extent &run)
    {
        if (after_key_ != run.last) {
            after_key_ = run.last;
            after_ = s_.stars_after_word(run.last);
        }
        return after_;
    }

  private:
    const Extent &around(const token *t, const char *set, Extent &cache)
    {
        if (!cache.holds(t)) {
            cache.first = s_.run_start(t->start, set);
            cache.last = s_.run_end(end_of(t), set);
        }
        return cache;
    }

    const Surroundings &s_;
    Extent mixed_, stars_;
    size_t before_key_ = SIZE_MAX, before_ = 0;
    size_t after_key_ = SIZE_MAX, after_ = 0;
};

// A "*" inside a word is weighed against the star runs at the far ends of
// the neighbouring words: R its own run, L before the word on its left, T
// after the word on its right.
void weigh_star(token *t, const Surroundings &s, Runs &runs)
{
    const Runs::Extent &run = runs.mixed(t);
    size_t first = run.first;
    size_t last = run.last;
    if (Surroundings::is_space(s.before(first))) t->may_close = 0;
    if (Surroundings::is_space(s.at(last))) {
        t->may_open = 0;
        return;
    }
    if (!t->may_close || !t->may_open) return;

    const Runs::Extent &star_run = runs.stars(t);
    size_t R = star_run.last - star_run.first;
    size_t L = runs.stars_before(run);
    size_t T = runs.stars_after(run);
    if (L + T == 0) return;
    if (L + T == R) {
        if (L == T) {
            t->may_open = 0;
            t->may_close = 0;
        } else if (L == 0) {
            t->may_close = 0;
        } else if (T == 0) {
            t->may_open = 0;
        }
    } else if (L == T + R) {
        t->may_open = 0;
    } else if (R + L == T) {
        t->may_close = 0;
    } else {
        if (R != L) t->may_close = 0;
        if (R != T) t->may_open = 0;
    }
}

void weigh_underscore(token *t, const Surroundings &s, Runs &runs)
{
    size_t first = runs.mixed(t).first;
    size_t last = runs.mixed(t).last;
    unsigned char before = s.before(first);
    if (first == 0 || Surroundings::is_space(before)) t->may_close = 0;
    if (char_is_alphanumeric(before)) t->may_open = 0;
    unsigned char after = s.at(last);
    if (Surroundings::is_space(after)) t->may_open = 0;
    if (char_is_alphanumeric(after)) t->may_close = 0;
}

// Quotes: a space before (or the start of the text) keeps them from closing,
// a space after from opening.
void weigh_quote(token *t, const Surroundings &s)
{
    if (Surroundings::is_space(s.before(t->start))) t->may_close = 0;
    if (Surroundings::is_space(s.at(end_of(t)))) t->may_open = 0;
}

void weigh_apostrophe(token *t, const Surroundings &s)
{
    unsigned char before = s.before(t->start);
    unsigned char after = s.at(end_of(t));
    if (t->start == 0) {
        t->may_close = 0;
        if (Surroundings::is_space(after)) t->may_open = 0;
        return;
    }
    bool inside_word = !char_is_whitespace_line_ending_or_punctuation(before) &&
                       !char_is_whitespace_line_ending_or_punctuation(after);
    bool possessive = char_is_punctuation(before) && (after == 's' || after == 'S') &&
                      Surroundings::is_boundary(s.at(end_of(t) + 1));
    if (inside_word || possessive)
        t->type = TOKEN_MARK_APOSTROPHE;
    else
        weigh_quote(t, s);
}

void weigh_dollar(token *t, const Surroundings &s)
{
    unsigned char before = s.before(t->start);
    unsigned char after = s.at(end_of(t));
    if (Surroundings::is_space(before)) t->may_close = 0;
    if (char_is_alphanumeric(before)) t->may_open = 0;
    if (Surroundings::is_space(after)) t->may_open = 0;
    if (char_is_alphanumeric(after)) t->may_close = 0;
}

// Takes t out of parent's children and frees it.
void remove_child(token *parent, token *t)
{
    if (t->prev) {
        t->prev->next = t->next;
    } else {
        parent->child = t->next;
        if (t->next) t->next->tail = t->tail;
    }
    if (t->next) {
        t->next->prev = t->prev;
    } else if (parent->child) {
        parent->child->tail = t->prev;
    }
    t->next = nullptr;
    t->prev = nullptr;
    token_destroy(t);
}

// A "^" or "~" that can neither open nor close marks the word after it:
// "x^2 y" is a superscript 2. The mark grows over the bytes up to the next
// boundary and holds them as one text child.
void make_one_sided(token *parent, token *t, const Surroundings &s)
{
    size_t end = s.next_boundary(end_of(t));
    // A range parse may stop inside the word: the mark stays in its parent.
    if (end > end_of(parent)) end = end_of(parent);
    // A token that straddles the end and cannot be shortened ends the mark
    // where it starts.
    for (token *n = t->next; n && n->start < end; n = n->next)
        if (end_of(n) > end && n->type != TOKEN_TEXT && n->type != TOKEN_MARK_ENUMERATOR)
            end = n->start;
    if (end <= end_of(t)) return; // nothing to cover
    while (t->next && t->next->start < end) {
        token *n = t->next;
        if (end_of(n) <= end) {
            remove_child(parent, n);
        } else {
            n->len = end_of(n) - end;
            n->start = end;
        }
    }
    token *covered = token_create(TOKEN_TEXT, end_of(t), end - end_of(t));
    if (!covered) return;
    t->len = end - t->start;
    token_add_child(t, covered);
}

void weigh_script_mark(cvl_engine *e, token *parent, token *t, const Surroundings &s)
{
    if (e->extensions & EXT_COMPATIBILITY) {
        t->type = TOKEN_TEXT;
        return;
    }
    char c = t->type == TOKEN_MARK_CARET ? '^' : '~';
    if (Surroundings::is_space(s.before(t->start))) t->may_close = 0;
    if (Surroundings::is_space(s.at(end_of(t)))) t->may_open = 0;
    if (t->may_close && !s.occurs_earlier_in_word(t->start, c)) t->may_close = 0;
    if (t->may_open && !s.occurs_later_in_word(end_of(t), c)) t->may_open = 0;
    if (!t->may_close && !t->may_open) make_one_sided(parent, t, s);
}

// "~>" inside a substitution is two marks: its "~" ends the old text and
// its ">" starts the new one.
void split_substitution_divider(token *parent, token *t)
{
    token *second = token_create(TOKEN_CRITIC_SUB_DIVIDER_NEW_START, t->start + 1, 1);
    if (!second) return;
    t->type = TOKEN_CRITIC_SUB_DIVIDER_OLD_END;
    t->len = 1;
    second->prev = t;
    second->next = t->next;
    if (t->next)
        t->next->prev = second;
    else
        parent->child->tail = second;
    t->next = second;
}

bool descends_into(uint16_t type)
{
    switch (type) {
    case TOKEN_ROOT:
    case TOKEN_LINE_LIST_BULLETED:
    case TOKEN_LINE_LIST_ENUMERATED:
    case TOKEN_BLOCK_BLOCKQUOTE:
    case TOKEN_BLOCK_DEFLIST:
    case TOKEN_BLOCK_DEFINITION:
    case TOKEN_BLOCK_DEF_ABBREVIATION:
    case TOKEN_BLOCK_DEF_CITATION:
    case TOKEN_BLOCK_DEF_GLOSSARY:
    case TOKEN_BLOCK_DEF_FOOTNOTE:
    case TOKEN_BLOCK_H1:
    case TOKEN_BLOCK_H2:
    case TOKEN_BLOCK_H3:
    case TOKEN_BLOCK_H4:
    case TOKEN_BLOCK_H5:
    case TOKEN_BLOCK_H6:
    case TOKEN_BLOCK_LIST_BULLETED:
    case TOKEN_BLOCK_LIST_BULLETED_LOOSE:
    case TOKEN_BLOCK_LIST_ENUMERATED:
    case TOKEN_BLOCK_LIST_ENUMERATED_LOOSE:
    case TOKEN_BLOCK_LIST_ITEM:
    case TOKEN_BLOCK_LIST_ITEM_TIGHT:
    case TOKEN_BLOCK_PARA:
    case TOKEN_BLOCK_SETEXT_1:
    case TOKEN_BLOCK_SETEXT_2:
    case TOKEN_BLOCK_TABLE:
    case TOKEN_BLOCK_TABLE_HEAD:
    case TOKEN_BLOCK_TABLE_BODY:
    case TOKEN_BLOCK_TERM:
    case TOKEN_BLOCK_TABLE_ROW:
    case TOKEN_BLOCK_TABLE_CELL:
        return true;
    default: // code, HTML, link definitions and the like keep both flags set
        return false;
    }
}

} // namespace

namespace
{

void assign_chain(cvl_engine *engine, token *parent, uint16_t depth,
                  const uncovered_bytes &stripped);

// The open/close decisions for one child of parent; returns the token the
// walk goes on after (a split "~>" is handled as two).
token *assign_child(cvl_engine *engine, token *parent, token *t, uint16_t depth,
                    const Surroundings &s, Runs &runs)
{
    bool no_metadata = engine->extensions & (EXT_COMPATIBILITY | EXT_SKIP_METADATA);
    if (t->type == TOKEN_BLOCK_META && no_metadata) t->type = TOKEN_BLOCK_PARA;
    if (descends_into(t->type)) {
        assign_chain(engine, t, static_cast<uint16_t>(depth + 1), s.stripped());
        return t;
    }
    switch (t->type) {
    case TOKEN_CRITIC_SUB_DIVIDER:
        split_substitution_divider(parent, t);
        return t->next; // the walk goes on with the new ">" mark
    case TOKEN_MARK_STAR:
        weigh_star(t, s, runs);
        break;
    case TOKEN_MARK_UNDERSCORE:
        weigh_underscore(t, s, runs);
        break;
    case TOKEN_MARK_BACKTICKS:
        if (t->start == 0 && t->len == 2) t->may_close = 0;
        break;
    case TOKEN_MARK_DASH_EN:
        if ((engine->extensions & EXT_SMART) && t->len == 1 &&
            !(char_is_digit(s.before(t->start)) && char_is_digit(s.at(end_of(t)))))
            t->type = TOKEN_TEXT;
        break;
    case TOKEN_MARK_QUOTE_SINGLE:
        weigh_apostrophe(t, s);
        break;
    case TOKEN_MARK_QUOTE_DOUBLE:
        weigh_quote(t, s);
        break;
    case TOKEN_MARK_MATH_DOLLAR:
    case TOKEN_MARK_MATH_DOLLAR_DOUBLE:
        if (!(engine->extensions & EXT_COMPATIBILITY)) weigh_dollar(t, s);
        break;
    case TOKEN_MARK_CARET:
    case TOKEN_MARK_TILDE:
        weigh_script_mark(engine, parent, t, s);
        break;
    default:
        break;
    }
    return t;
}

void assign_chain(cvl_engine *engine, token *parent, uint16_t depth,
                  const uncovered_bytes &stripped)
{
    if (depth >= MAX_DEPTH) return;
    Surroundings s(engine->source->text, engine->source->length, stripped);
    Runs runs(s);
    for (token *t = parent->child; t; t = t->next) {
        t = assign_child(engine, parent, t, depth, s, runs);
        if (!t) break;
    }
}

} // namespace

void cvl_assign_open_close(cvl_engine *engine, token *parent, uint16_t depth)
{
    if (!engine || !engine->source || !parent || depth >= MAX_DEPTH) return;
    const uncovered_bytes stripped(parent);
    assign_chain(engine, parent, depth, stripped);
}

token *corvelle::assign_open_close_child(cvl_engine *engine, token *parent, token *t)
{
    const uncovered_bytes stripped(t);
    Surroundings s(engine->source->text, engine->source->length, stripped);
    Runs runs(s);
    return assign_child(engine, parent, t, 0, s, runs);
}
