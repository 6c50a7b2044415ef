// Selection growth, paragraph moves, indenting, outdenting and line moves,
// and the text counts and boundaries they build on, against a plain model
// over texts of letters, multi-byte characters, blanks, every kind of line
// end and sentence marks:
// - the boundary functions (line, word, paragraph, paragraph break and start,
//   unindented break, previous and next paragraph), the subsequence test,
//   the trims, the four counts (also of a text cut short) and the sentence
//   ends give the model's answer at random places;
// - one range's line edit gives the stated text and selection, one undo
//   gives the text back, and the sentence around the range is the one found
//   inside the innermost block of the engine's parse;
// - a random run of commands over one to three selections gives, step by
//   step, the model's text, selection list, last selection, merged edit
//   ranges and anchors: growth and shrinking by the stated units, joining
//   the selections they bring together, each line indented, outdented or
//   moved once however many selections share it (moves also take selections
//   on neighbouring lines along), no line end paired with one beside the new
//   lines, every selection following its text; the kept counts stay those of
//   the text;
// - undoing every recorded edit walks back through the texts before each
//   command, each undo leaving the range its edit asked to replace.
// Where the rules leave the outcome open (the order of selections at one
// location, of a line and a sentence as long as each other, or a selection
// that an edit of a later one reached), the model takes the context's state
// over and goes on from there.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editing/vx_count.h"
#include "editing/vx_highlight.h"
#include "editing/vx_history.h"
#include "editing/vx_replace.h"
#include "editing/vx_selection_growth.h"
#include "editing/vx_text.h"

#include "fuzz/vexlo_support.hpp"

namespace
{
using fuzz_support::selections_of;
using fuzz_support::text_of;

// A breach names its line before it stops the run.
[[noreturn]] void breach(int line)
{
    fprintf(stderr, "line_moves: check at line %d failed\n", line);
    __builtin_trap();
}
#define require(ok) ((ok) ? (void)0 : breach(__LINE__))

constexpr uint64_t kNone = VX_NONE;
const range kNoRange = {kNone, kNone};

bool same(range a, range b)
{
    return a.location == b.location && a.length == b.length;
}

uint64_t end_of(range r)
{
    return r.location + r.length;
}

// Pieces of text: words with apostrophes and hyphens, 2- and 4-byte
// characters, inverted marks, blanks, indentation, every kind of line end,
// sentence marks, and header, quote and list markers that make blocks.
const char *const kPieces[] = {
    "a",        "bc",       "Def",  "it's", "x-y",  "\xC3\xA9", "\xF0\x9F\x98\x80",
    "\xC2\xBF", "\xC2\xA1", " ",    " ",    "  ",   "\t",       "    ",
    "      ",   "\n",       "\n",   "\n\n", "\r",   "\r\n",     ".",
    ". ",       "!",        "?",    ";",    ",",    "'",        "-",
    "e.g",      "end.\n",   "\n# ", " #",   "\n> ", "\n* ",
};
constexpr size_t kPieceCount = sizeof kPieces / sizeof *kPieces;

// ---- Character classes (space and tab are the only blanks). ----

bool is_line_end(char c)
{
    return c == '\0' || c == '\n' || c == '\r';
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool is_punctuation(char c)
{
    auto u = static_cast<unsigned char>(c);
    return u < 0x80 && ispunct(u);
}

bool is_separator(char c)
{
    return is_blank(c) || is_line_end(c) || is_punctuation(c);
}

bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// ---- Counts. ----

struct Counts {
    uint64_t characters = 0, words = 0, lines = 0, paragraphs = 0;
    bool operator==(const Counts &o) const
    {
        return characters == o.characters && words == o.words && lines == o.lines &&
               paragraphs == o.paragraphs;
    }
};

// UTF-16 units; a word is counted where a byte that is no separator is
// followed by a separator other than an apostrophe or a hyphen, or by the
// end; lines are line breaks (a CR LF pair once) plus one unless the text
// ends with one; a paragraph closes at a line break right after an LF once
// it has content, and the end closes the last one.
Counts model_count(const std::string &text, uint64_t limit)
{
    std::string t = text.substr(0, std::min<uint64_t>(limit, text.size()));
    t = t.substr(0, strlen(t.c_str()));
    Counts c;
    if (t.empty()) return c;
    const size_t n = t.size();
    auto at = [&](size_t k) { return k < n ? t[k] : '\0'; };
    bool content = false;
    for (size_t i = 0; i < n; i++) {
        if (!is_continuation(t[i]) || (is_continuation(at(i + 1)) && is_continuation(at(i + 2))))
            c.characters++;
        if (t[i] == '\n' || (t[i] == '\r' && at(i + 1) != '\n')) c.lines++;
        if (i > 0 && !is_separator(t[i - 1]) && is_separator(t[i]) && t[i] != '\'' && t[i] != '-')
            c.words++;
        if ((t[i] == '\n' || t[i] == '\r') && content && i > 0 && t[i - 1] == '\n') {
            c.paragraphs++;
            content = false;
        }
        if (!is_blank(t[i]) && !is_line_end(t[i])) content = true;
    }
    char last = t[n - 1];
    if (last == '\n' || last == '\r') {
        if (content) c.paragraphs++;
    } else {
        if (!is_separator(last)) c.words++;
        c.lines++;
        c.paragraphs++;
    }
    return c;
}

// ---- Boundaries, over a text whose byte past the end reads as NUL. ----

struct Text {
    const std::string &s;
    char operator[](uint64_t i) const { return i < s.size() ? s[i] : '\0'; }
    uint64_t size() const { return s.size(); }
};

// Length of the line break at i: CR LF 2, LF or a lone CR 1, else 0.
uint64_t break_at(Text t, uint64_t i)
{
    if (t[i] == '\r' && t[i + 1] == '\n') return 2;
    return t[i] == '\n' || t[i] == '\r' ? 1 : 0;
}

range model_line_range(Text t, uint64_t location, uint64_t length)
{
    uint64_t start = location;
    while (start > 0 && !is_line_end(t[start - 1]))
        start--;
    uint64_t end = location + length;
    if (length > 0 && is_line_end(t[end - 1])) end--;
    while (!is_line_end(t[end]))
        end++;
    end += break_at(t, end);
    return {start, end - start};
}

// The lines a selection touches; one that starts between a CR and its LF
// starts on the CR's line.
range model_line_block(Text t, range sel)
{
    if (sel.location > 0 && t[sel.location - 1] == '\r' && t[sel.location] == '\n')
        return model_line_range(t, sel.location - 1, sel.length + 1);
    return model_line_range(t, sel.location, sel.length);
}

bool is_word_byte(char c)
{
    return !is_separator(c) || c == '\'' || c == '-';
}

range model_word_range(Text t, uint64_t location, uint64_t length)
{
    uint64_t start = location;
    while (start > 0 && is_word_byte(t[start - 1]))
        start--;
    uint64_t end = location + length;
    while (end > location && is_separator(t[end - 1]))
        end--;
    while (t[end] != '\0' && is_word_byte(t[end]))
        end++;
    return {start, end - start};
}

// The text from position as a list of line breaks and other bytes; the
// first two breaks in a row make the paragraph break.
range model_next_paragraph_break(Text t, uint64_t position)
{
    if (t[position] == '\0') return {position, 0};
    std::optional<range> previous_break;
    uint64_t i = position;
    while (t[i] != '\0') {
        uint64_t length = break_at(t, i);
        if (length == 0) {
            previous_break.reset();
            i++;
            continue;
        }
        if (previous_break)
            return {previous_break->location, i + length - previous_break->location};
        previous_break = range{i, length};
        i += length;
    }
    if (previous_break) return *previous_break;
    return {i, 0};
}

uint64_t model_paragraph_start(Text t, uint64_t position)
{
    std::optional<uint64_t> recorded;
    for (uint64_t i = position; i-- > 0;) {
        bool is_break = t[i] == '\n' || (t[i] == '\r' && t[i + 1] != '\n');
        if (t[i] == '\r' && t[i + 1] == '\n') continue;
        if (!is_break) {
            recorded.reset();
        } else if (recorded) {
            return i == 0 ? 0 : *recorded;
        } else {
            recorded = i + 1;
        }
    }
    return 0;
}

uint64_t past_next_break(Text t, uint64_t position)
{
    uint64_t at = model_next_paragraph_break(t, position).location;
    return at + break_at(t, at);
}

uint64_t start_before(Text t, uint64_t position)
{
    return position == 0 ? 0 : model_paragraph_start(t, position);
}

range model_paragraph_range(Text t, uint64_t location, uint64_t length)
{
    uint64_t e1 = past_next_break(t, location);
    uint64_t s = start_before(t, e1);
    uint64_t b = location + length;
    uint64_t e2 = past_next_break(t, start_before(t, b));
    uint64_t from = s < b ? s : location;
    uint64_t to = location < e2 ? e2 : b;
    return {from, to - from};
}

range model_previous_paragraph(Text t, uint64_t location, uint64_t length)
{
    uint64_t s = model_paragraph_range(t, location, length).location;
    if (s < location) return {s, 0};
    uint64_t i = s;
    while (i > 0 && (is_blank(t[i - 1]) || is_line_end(t[i - 1])))
        i--;
    if (i == 0) return {0, 0};
    while (is_blank(t[i]))
        i++;
    i += break_at(t, i) == 2 ? 2 : 1;
    if (i == location) return {model_paragraph_range(t, location - 1, 0).location, 0};
    return {i, 0};
}

range model_next_paragraph(Text t, uint64_t location, uint64_t length)
{
    range p = model_paragraph_range(t, location, length);
    if (location + length < end_of(p)) return {end_of(p), 0};
    uint64_t i = p.location;
    while (t[i] != '\0' && (is_blank(t[i]) || is_line_end(t[i])))
        i++;
    return {i, 0};
}

range model_next_unindented_break(Text t, uint64_t position)
{
    for (;;) {
        range found = model_next_paragraph_break(t, position);
        uint64_t i = end_of(found);
        while (t[i] != '\0' && (is_blank(t[i]) || is_line_end(t[i])))
            i++;
        if (t[i] == '\0' || i == 0 || t[i - 1] == '\n' || t[i - 1] == '\r') return found;
        position = i;
        while (!is_line_end(t[position]))
            position++;
    }
}

// Every byte of the pattern in the text in order, ASCII case aside.
bool model_is_subsequence(const std::string &pattern, const std::string &text)
{
    size_t at = 0;
    for (char p : pattern) {
        while (at < text.size() && tolower(static_cast<unsigned char>(text[at])) !=
                                       tolower(static_cast<unsigned char>(p)))
            at++;
        if (at == text.size()) return false;
        at++;
    }
    return true;
}

// ---- Sentences, inside the block the engine's parse gives. ----

bool ends_sentence(Text t, uint64_t i)
{
    switch (t[i]) {
    case '!':
    case ';':
    case '?':
        return true;
    case '.':
        return is_separator(t[i + 1]);
    case '\xC2':
        return t[i + 1] == '\xA1' || t[i + 1] == '\xBF';
    default:
        return false;
    }
}

range block_of(const std::string &text, uint64_t location, uint64_t length)
{
    Vexlo *scratch = vx_new(text.data(), text.size(), 0);
    vx_reparse(scratch, false);
    range block = vx_block_text_range(scratch->highlight_tree, location, length, text.c_str());
    vx_free(scratch, 1);
    return block;
}

range model_sentence(const std::string &text, uint64_t location, uint64_t length)
{
    Text t{text};
    range block = block_of(text, location, length);
    if (block.location == kNone) return kNoRange;
    uint64_t start = location;
    while (start > block.location && !ends_sentence(t, start - 1))
        start--;
    uint64_t end = location + length;
    while (end < end_of(block) && !ends_sentence(t, end))
        end++;
    while (end < end_of(block) && ends_sentence(t, end))
        end++;
    while (start < end && (is_blank(t[start]) || is_line_end(t[start])))
        start++;
    // A bound never falls inside an inverted mark.
    auto inside_mark = [&](uint64_t i) {
        return i > 0 && t[i - 1] == '\xC2' && (t[i] == '\xA1' || t[i] == '\xBF');
    };
    if (inside_mark(start)) start++;
    if (inside_mark(end)) end++;
    return {start, end - start};
}

// ---- Line texts. ----

// Places in the range where a line starts: its start, and after every line
// feed that is not its last byte (one that is its first byte ends an empty
// first line).
bool starts_line(const std::string &block, size_t i)
{
    return i == 0 || (i < block.size() && block[i - 1] == '\n');
}

// The indented or outdented block, with where each old position of the block
// goes (a position inside removed bytes goes to where they were).
std::string shifted_block(const std::string &block, bool indent, std::vector<uint64_t> &moved_to)
{
    std::string out;
    moved_to.assign(block.size() + 1, 0);
    size_t i = 0;
    while (i <= block.size()) {
        if (i < block.size() || block.empty()) {
            if (indent && starts_line(block, i)) out += '\t';
            if (!indent && i < block.size() && starts_line(block, i)) {
                size_t cut = 0;
                if (block[i] == '\t')
                    cut = 1;
                else
                    while (cut < 4 && i + cut < block.size() && block[i + cut] == ' ')
                        cut++;
                for (size_t k = 0; k < cut; k++)
                    moved_to[i + k] = out.size();
                i += cut;
                if (cut > 0) continue;
            }
        }
        moved_to[i] = out.size();
        if (i < block.size()) out += block[i];
        i++;
    }
    return out;
}

// ---- The commands. ----

enum Command { kUp, kDown, kLeft, kRight, kGrow, kShrink, kPreviousParagraph, kNextParagraph };
constexpr int kCommandCount = 8;

void (*const kCommandOf[])(Vexlo *) = {
    vx_shift_up,
    vx_shift_down,
    vx_shift_left,
    vx_shift_right,
    vx_increase_selection,
    vx_decrease_selection,
    vx_select_previous_paragraph,
    vx_select_next_paragraph,
};

// One recorded edit: the text before it, and the range it asked to replace.
struct Recorded {
    std::string before;
    range asked;
};

struct Model {
    std::string text;
    std::vector<range> selections;
    std::vector<range> anchors;
    range last_selection = kNoRange;
    range last_before = kNoRange;
    range last_after = kNoRange;
    bool sure = true; // false: an order the rules leave open was met
};

// The selection list as the check against the text leaves it.
void normalize(Model &m)
{
    auto &list = m.selections;
    if (list.empty()) return;
    const uint64_t length = m.text.size();
    auto ends_past = [length](range r) {
        return r.location > length || r.length > length - r.location;
    };
    if (ends_past(list[0])) {
        list.clear();
        return;
    }
    if (list.size() == 1) return;
    std::stable_sort(list.begin(), list.end(),
                     [](range a, range b) { return a.location < b.location; });
    for (size_t i = 0; i + 1 < list.size(); i++)
        if (list[i].location == list[i + 1].location && !same(list[i], list[i + 1]))
            m.sure = false; // the sort leaves their order open
    for (size_t i = 0; i < list.size(); i++)
        if (ends_past(list[i]) || (i + 1 < list.size() && end_of(list[i]) > list[i + 1].location)) {
            list.clear();
            return;
        }
}

range updated_anchor(Model &m, size_t i, range c)
{
    range a = i < m.anchors.size() ? m.anchors[i] : kNoRange;
    // An anchor an edit left past the end of the text, or inside a
    // character, counts as none.
    auto inside_character = [&](uint64_t p) {
        return p < m.text.size() && is_continuation(m.text[p]);
    };
    if (a.location > m.text.size() || a.length > m.text.size() - a.location ||
        inside_character(a.location) || inside_character(a.location + a.length))
        a = kNoRange;
    if (same(a, kNoRange)) {
        a = c;
    } else if (vx_range_intersects(a, c)) {
        if (vx_range_inside(c, a)) a = c;
    } else if (a.location != end_of(c) && c.location != end_of(a)) {
        a = c;
    }
    while (m.anchors.size() <= i)
        m.anchors.push_back(kNoRange);
    m.anchors[i] = a;
    return a;
}

range grow(Model &m, size_t i)
{
    range c = m.selections[i];
    updated_anchor(m, i, c);
    Text t{m.text};
    range word = model_word_range(t, c.location, c.length);
    if (word.length > c.length) return word;
    range s = model_sentence(m.text, c.location, c.length);
    range l = model_line_range(t, c.location, c.length);
    bool has_s = !same(s, kNoRange);
    if (has_s && s.length < l.length) {
        if (s.length > c.length) return s;
        if (l.length > c.length) return l;
    } else {
        if (l.length > c.length) return l;
        if (has_s && s.length > c.length) return s;
    }
    range p = model_paragraph_range(t, c.location, c.length);
    if (p.length > c.length) return p;
    return {0, m.text.size()};
}

range shrink(Model &m, size_t i)
{
    range c = m.selections[i];
    range a = updated_anchor(m, i, c);
    Text t{m.text};
    range p = model_paragraph_range(t, a.location, a.length);
    if (p.length < c.length) return p;
    range l = model_line_range(t, a.location, a.length);
    range s = model_sentence(m.text, a.location, a.length);
    if (same(s, kNoRange)) {
        if (l.length < c.length) return l;
    } else {
        // Which of two as long goes first is left open.
        if (l.length == s.length && !same(l, s) && l.length < c.length) m.sure = false;
        range longer = l.length >= s.length ? l : s;
        range shorter = l.length >= s.length ? s : l;
        if (longer.length < c.length) return longer;
        if (shorter.length < c.length) return shorter;
    }
    range w = model_word_range(t, a.location, a.length);
    if (w.length < c.length) return w;
    return a;
}

struct Edit {
    range replaced;       // the range the edit asked to replace
    std::string new_text; // what replaced it
    range selection;      // the selection it leaves
    // Where a position of the lines goes: moved lines move as a whole.
    std::function<uint64_t(uint64_t)> map;
};

// New lines never pair with the text around them: the LFs that start them
// after a lone CR become CRs, and the CRs that end them before an LF become
// LFs, so no empty line is lost to a CR LF pair across an edge. Lines of
// nothing but line ends between the two (an outdent's emptied lines) are
// lone CRs but the last, a CR LF, when the CR before them is a lone one.
std::string apart_from_edges(const std::string &text, range replaced, std::string out)
{
    const bool after_cr = replaced.location > 0 && text[replaced.location - 1] == '\r' &&
                          (replaced.location == text.size() || text[replaced.location] != '\n');
    if (after_cr) {
        const size_t lfs = std::min(out.find_first_not_of('\n'), out.size());
        out.replace(0, lfs, lfs, '\r');
    }
    if (end_of(replaced) < text.size() && text[end_of(replaced)] == '\n') {
        const size_t last = out.find_last_not_of('\r');
        if (after_cr && last == std::string::npos && !out.empty()) return out + '\n';
        const size_t crs = last == std::string::npos ? 0 : last + 1;
        out.replace(crs, out.size() - crs, out.size() - crs, '\n');
    }
    return out;
}

Edit line_edit(const std::string &text, Command command, range sel)
{
    Text t{text};
    range block = model_line_block(t, sel);
    Edit e;
    switch (command) {
    case kLeft:
    case kRight: {
        std::vector<uint64_t> moved_to;
        e.replaced = block;
        e.new_text = apart_from_edges(
            text, block,
            shifted_block(text.substr(block.location, block.length), command == kRight, moved_to));
        // The block's end goes to the end of the new lines, past a CR LF
        // the parting may have made of their last line end.
        moved_to.back() = e.new_text.size();
        e.map = [block, moved_to](uint64_t position) {
            return block.location + moved_to[position - block.location];
        };
        uint64_t start = e.map(sel.location);
        uint64_t end = e.map(end_of(sel));
        e.selection = {start, end - start};
        break;
    }
    case kUp: {
        bool has_previous = block.location > 0;
        // The line of the byte before the block, a CR LF pair taken whole.
        uint64_t before = has_previous ? block.location - 1 : 0;
        if (before > 0 && t[before] == '\n' && t[before - 1] == '\r') before--;
        range previous = has_previous ? model_line_range(t, before, 0) : block;
        std::string out = text.substr(block.location, block.length);
        if (block.length > 0 && text[end_of(block) - 1] != '\n') out += '\n';
        if (!has_previous) out += '\n';
        if (has_previous) out += text.substr(previous.location, previous.length);
        uint64_t from = has_previous ? previous.location : block.location;
        e.replaced = {from, end_of(block) - from};
        e.new_text = apart_from_edges(text, e.replaced, out);
        int64_t location =
            static_cast<int64_t>(from) + static_cast<int64_t>(sel.location - block.location);
        e.selection = {location > 0 ? static_cast<uint64_t>(location) : 0, sel.length};
        e.map = [shift = from - block.location](uint64_t position) { return position + shift; };
        break;
    }
    case kDown: {
        bool has_next = end_of(block) < text.size();
        range next = has_next ? model_line_range(t, end_of(block), 0) : range{end_of(block), 0};
        std::string out = text.substr(next.location, next.length);
        if (next.length == 0 || text[end_of(next) - 1] != '\n') out += '\n';
        out += text.substr(block.location, block.length);
        e.replaced = {block.location, end_of(next) - block.location};
        e.new_text = apart_from_edges(text, e.replaced, out);
        uint64_t end = end_of(sel);
        bool ends_line = sel.length > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r');
        range end_line = model_line_range(t, ends_line ? end - 1 : end, 0);
        int64_t new_end = static_cast<int64_t>(e.replaced.location + out.size()) -
                          static_cast<int64_t>(end_of(end_line) - end);
        int64_t location = new_end - static_cast<int64_t>(sel.length);
        e.selection = {location > 0 ? static_cast<uint64_t>(location) : 0, sel.length};
        e.map = [shift = e.replaced.location + out.size() - end_of(block)](uint64_t position) {
            return position + shift;
        };
        break;
    }
    default:
        break;
    }
    return e;
}

// Runs a line command in the model over every selection, last to first:
// selections whose lines overlap (for moves: also neighbour) form one group,
// edited once over its lines, each selection following its text.
void model_line_command(Model &m, Command command, std::vector<Recorded> &history)
{
    normalize(m);
    const size_t count = m.selections.size();
    if (count == 0) return;
    const bool moves = command == kUp || command == kDown;
    std::vector<range> edit_before(count, kNoRange), edit_after(count, kNoRange);
    for (size_t last = count; last > 0;) {
        Text t{m.text};
        size_t first = last - 1;
        range block = model_line_block(t, m.selections[first]);
        while (first > 0) {
            range before = model_line_block(t, m.selections[first - 1]);
            if (end_of(before) < block.location || (!moves && end_of(before) == block.location))
                break;
            block = {before.location, end_of(block) - before.location};
            first--;
        }
        Edit e = line_edit(m.text, command, block);
        for (size_t i = first; i < last; i++) {
            range &r = m.selections[i];
            uint64_t start = e.map(r.location);
            r = {start, e.map(end_of(r)) - start};
            edit_before[i] = e.replaced;
            edit_after[i] = {e.replaced.location, e.new_text.size()};
        }
        if (e.replaced.length > 0 || !e.new_text.empty()) history.push_back({m.text, e.replaced});
        m.text.replace(e.replaced.location, e.replaced.length, e.new_text);
        int64_t delta =
            static_cast<int64_t>(e.new_text.size()) - static_cast<int64_t>(e.replaced.length);
        for (size_t j = last; j < count; j++) {
            m.selections[j].location += delta;
            edit_after[j].location += delta;
        }
        last = first;
    }
    m.last_selection = m.selections[0];
    m.last_before = {edit_before[0].location,
                     end_of(edit_before[count - 1]) - edit_before[0].location};
    m.last_after = {edit_after[0].location, end_of(edit_after[count - 1]) - edit_after[0].location};
}

// Selections that growing or shrinking brought together, in place order one
// reaching over or starting where another starts, become one that spans
// them, with the anchor of the first; the anchors of the others go, and
// those past the list move up.
void join_met_selections(Model &m)
{
    const size_t count = m.selections.size();
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; i++)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&m](size_t a, size_t b) {
        return m.selections[a].location < m.selections[b].location;
    });
    std::vector<range> joined, anchors;
    for (size_t i : order) {
        range r = m.selections[i];
        if (!joined.empty() &&
            (r.location < end_of(joined.back()) || r.location == joined.back().location)) {
            range &j = joined.back();
            j.length = std::max(end_of(j), end_of(r)) - j.location;
            continue;
        }
        joined.push_back(r);
        anchors.push_back(m.anchors[i]);
    }
    if (joined.size() == count) return;
    anchors.insert(anchors.end(), m.anchors.begin() + count, m.anchors.end());
    m.selections = joined;
    m.anchors = anchors;
}

void model_selection_command(Model &m, Command command)
{
    normalize(m);
    if (m.selections.empty()) return;
    Text t{m.text};
    for (size_t i = 0; i < m.selections.size(); i++) {
        range c = m.selections[i];
        switch (command) {
        case kGrow:
            m.selections[i] = grow(m, i);
            break;
        case kShrink:
            m.selections[i] = shrink(m, i);
            break;
        case kPreviousParagraph:
            m.selections[i] = model_previous_paragraph(t, c.location, c.length);
            break;
        default:
            m.selections[i] = model_next_paragraph(t, c.location, c.length);
            break;
        }
    }
    if (command == kGrow || command == kShrink) join_met_selections(m);
    m.last_selection = m.selections[0];
}

std::vector<range> anchors_of(const Vexlo *ctx)
{
    const vx_range_array *a = ctx->selection_anchors;
    return std::vector<range>(a->ranges, a->ranges + a->count);
}

bool same_list(const std::vector<range> &a, const std::vector<range> &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

// Takes the context's state over after a step the model leaves open.
void take_over(Model &m, const Vexlo *ctx)
{
    m.text = text_of(ctx);
    m.selections = selections_of(ctx);
    m.anchors = anchors_of(ctx);
    m.last_selection = vx_last_selected_range(ctx);
    m.last_before = vx_last_edit_range_before(ctx);
    m.last_after = vx_last_edit_range_after(ctx);
    m.sure = true;
}

void check_boundaries(const std::string &text, FuzzedDataProvider &data)
{
    Text t{text};
    const uint64_t n = text.size();
    require(model_count(text, kNone) == [&] {
        Counts c;
        vx_count_text(text.c_str(), kNone, &c.characters, &c.words, &c.lines, &c.paragraphs);
        return c;
    }());
    uint64_t limit = data.ConsumeIntegralInRange<uint64_t>(0, n);
    Counts cut;
    vx_count_text(text.c_str(), limit, &cut.characters, &cut.words, &cut.lines, &cut.paragraphs);
    require(cut == model_count(text, limit));

    for (int k = data.ConsumeIntegralInRange(0, 4); k > 0; k--) {
        uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, n);
        uint64_t length = data.ConsumeIntegralInRange<uint64_t>(0, n - location);
        const char *s = text.c_str();
        require(same(vx_line_range(s, location, length), model_line_range(t, location, length)));
        require(same(vx_word_range(s, location, length), model_word_range(t, location, length)));
        require(same(vx_paragraph_range(s, location, length),
                     model_paragraph_range(t, location, length)));
        require(same(vx_previous_paragraph_location(s, location, length),
                     model_previous_paragraph(t, location, length)));
        require(same(vx_next_paragraph_location(s, location, length),
                     model_next_paragraph(t, location, length)));
        require(
            same(vx_next_paragraph_break(s, location), model_next_paragraph_break(t, location)));
        require(
            same(vx_paragraph_start(s, location), range{model_paragraph_start(t, location), 0}));
        uint64_t line_start = location;
        while (line_start > 0 && t[line_start - 1] != '\n' && t[line_start - 1] != '\r')
            line_start--;
        require(vx_line_start(s, location) == line_start);
        uint64_t line_end = location;
        while (!is_line_end(t[line_end]))
            line_end++;
        require(vx_line_end(s, location) == line_end);
        require(
            same(vx_next_unindented_break(s, location), model_next_unindented_break(t, location)));
        const std::string pattern = text.substr(location, std::min<uint64_t>(length, 6));
        std::string scrambled = pattern;
        std::reverse(scrambled.begin(), scrambled.end());
        require(vx_is_subsequence(pattern.c_str(), s) == model_is_subsequence(pattern, text));
        require(vx_is_subsequence(scrambled.c_str(), s) == model_is_subsequence(scrambled, text));
    }
}

void (*const kRangeEditOf[])(Vexlo *, uint64_t, uint64_t) = {
    vx_shift_up_range, vx_shift_down_range, vx_shift_left_range, vx_shift_right_range};

// One range's line edit on its own: the model's text and selection, and one
// undo gives the text back; then the sentence around the range.
void check_range_edit(const std::string &text, FuzzedDataProvider &data)
{
    auto command = static_cast<Command>(data.ConsumeIntegralInRange(0, 3));
    uint64_t location =
        fuzz_support::boundary(text, data.ConsumeIntegralInRange<uint64_t>(0, text.size()));
    uint64_t end =
        fuzz_support::boundary(text, data.ConsumeIntegralInRange<uint64_t>(location, text.size()));
    Vexlo *ctx = vx_new(text.data(), text.size(), SMART_MULTI_SELECTION | SMART_RECORD_HISTORY);
    kRangeEditOf[command](ctx, location, end - location);
    Edit e = line_edit(text, command, {location, end - location});
    std::string expected = text;
    expected.replace(e.replaced.location, e.replaced.length, e.new_text);
    require(text_of(ctx) == expected);
    require(same(vx_last_selected_range(ctx), e.selection));
    require(same(vx_last_edit_range_before(ctx), e.replaced));
    if (e.replaced.length > 0 || !e.new_text.empty()) require(vx_undo(ctx));
    require(text_of(ctx) == text);
    require(!vx_can_undo(ctx, 1));

    // The range trimmed of blanks at its start, and of blanks and line ends
    // at its end.
    range trimmed = {location, end - location};
    vx_trim_range(ctx, &trimmed);
    uint64_t from = location, to = end;
    while (from < to && is_blank(text[from]))
        from++;
    while (to > from && (is_blank(text[to - 1]) || is_line_end(text[to - 1])))
        to--;
    require(same(trimmed, range{from, to - from}));

    // The sentence around the range, and the sentence ends.
    require(same(vx_sentence_range(ctx, location, end - location),
                 model_sentence(text, location, end - location)));
    for (uint64_t i = 0; i < text.size(); i++)
        require((vx_is_sentence_end(text.c_str() + i) == 1) == ends_sentence(Text{text}, i));
    vx_free(ctx, 1);
}

// Up to three selections in order, at character boundaries.
std::vector<range> random_selections(const std::string &text, FuzzedDataProvider &data)
{
    std::vector<range> out;
    uint64_t from = 0;
    for (int k = data.ConsumeIntegralInRange(1, 3); k > 0 && from <= text.size(); k--) {
        uint64_t start =
            fuzz_support::boundary(text, data.ConsumeIntegralInRange<uint64_t>(from, text.size()));
        uint64_t end = data.ConsumeBool()
                           ? start
                           : fuzz_support::boundary(
                                 text, data.ConsumeIntegralInRange<uint64_t>(start, text.size()));
        out.push_back({start, end - start});
        from = end + data.ConsumeIntegralInRange<uint64_t>(0, 3);
    }
    return out;
}

// Entries from the root to the current one.
size_t history_depth(Vexlo *ctx)
{
    size_t depth = 0;
    for (const vx_history_entry *e = vx_undo_stack_pointer(ctx); e && e->previous; e = e->previous)
        depth++;
    return depth;
}

Counts kept_counts(const Vexlo *ctx)
{
    return Counts{
        static_cast<uint64_t>(vx_char_count(ctx)), static_cast<uint64_t>(vx_word_count(ctx)),
        static_cast<uint64_t>(vx_line_count(ctx)), static_cast<uint64_t>(vx_para_count(ctx))};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    std::string text;
    for (int k = data.ConsumeIntegralInRange(0, 48); k > 0; k--)
        text += kPieces[data.ConsumeIntegralInRange<size_t>(0, kPieceCount - 1)];
    check_boundaries(text, data);
    check_range_edit(text, data);

    Vexlo *ctx = vx_new(text.data(), text.size(),
                        SMART_MULTI_SELECTION | SMART_RECORD_HISTORY | SMART_COUNT);
    Model m;
    m.text = text;
    m.selections = {{0, 0}};
    m.anchors = {{0, 0}};
    // Per command that recorded edits: the text before it, and its edits
    // (each with the range it asked to replace, when the model knows it).
    struct Step {
        std::string before;
        size_t edits;
    };
    std::vector<Step> steps;
    std::vector<Recorded> history;

    for (int step = data.ConsumeIntegralInRange(1, 8); step > 0 && data.remaining_bytes() > 0;
         step--) {
        if (data.ConsumeIntegralInRange(0, 4) == 0) {
            std::vector<range> chosen = random_selections(m.text, data);
            vx_set_selected_ranges(ctx, chosen.data(), chosen.size());
            m.selections = chosen;
            // The anchors list is kept at the largest selection count seen
            // (the trimming the rules allow): an index new to it takes its
            // range.
            for (size_t i = m.anchors.size(); i < chosen.size(); i++)
                m.anchors.push_back(chosen[i]);
            normalize(m);
        }
        auto command = static_cast<Command>(data.ConsumeIntegralInRange(0, kCommandCount - 1));
        const std::string before = m.text;
        const size_t recorded = history.size();
        const size_t depth = history_depth(ctx);
        kCommandOf[command](ctx);
        if (command <= kRight)
            model_line_command(m, command, history);
        else
            model_selection_command(m, command);
        const size_t edits = history_depth(ctx) - depth;
        if (m.sure) {
            require(text_of(ctx) == m.text);
            require(same_list(selections_of(ctx), m.selections));
            require(same(vx_last_selected_range(ctx), m.last_selection));
            if (command <= kRight) {
                require(same(vx_last_edit_range_before(ctx), m.last_before));
                require(same(vx_last_edit_range_after(ctx), m.last_after));
            }
            std::vector<range> anchors = anchors_of(ctx);
            for (size_t i = 0; i < m.selections.size(); i++)
                require(i < anchors.size() && i < m.anchors.size() &&
                        same(anchors[i], m.anchors[i]));
            require(edits == history.size() - recorded);
        } else {
            // Only the number of edits is taken from the context.
            take_over(m, ctx);
            history.resize(recorded);
            history.insert(history.end(), edits, Recorded{std::string(), kNoRange});
        }
        require(kept_counts(ctx) == model_count(m.text, kNone));
        if (edits > 0) steps.push_back({before, edits});
    }

    // Undo walks back through the texts before each command.
    for (size_t c = steps.size(); c-- > 0;) {
        const size_t first = history.size() - steps[c].edits;
        for (size_t e = history.size(); e-- > first;) {
            require(vx_undo(ctx));
            if (same(history[e].asked, kNoRange)) continue;
            require(text_of(ctx) == history[e].before);
            require(same(vx_last_selected_range(ctx), history[e].asked));
        }
        history.resize(first);
        require(text_of(ctx) == steps[c].before);
    }
    require(text_of(ctx) == text);
    require(!vx_can_undo(ctx, 1));
    require(kept_counts(ctx) == model_count(text, kNone));
    vx_free(ctx, 1);
    return 0;
}
