// Types keys, Backspace and pastes into a context over a text built from
// Markdown pieces, also one key into several selections at once, and checks
// every edit against a plain model of the replace pipeline and its typing
// handlers (pairs, Tab to mark, table Tab, smart Return): the text, the
// selection left, the last selection, the last typed byte, the pair-pending
// flag and, for several selections, the selection list and the merged edit.
// Undo and Redo, on their own or right after edits, are checked too: without
// coalescing a model of the undo list (linear or history mode) gives the
// text and selection of every step and whether it is refused; with
// coalescing one undo must land before some earlier edit with the range that
// edit asked to replace, and one redo after the newest. Cases the handlers
// leave open are not compared; the model then takes the context's state over
// and the history starts afresh.
#include <fuzzer/FuzzedDataProvider.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editing/case_conversion.h"
#include "editing/vx_history.h"
#include "editing/vx_pairs.h"
#include "editing/vx_replace.h"
#include "editing/vx_scan.h"
#include "markup/core/unicode_letters.h"
#include "markup/scanners.h"

#include "fuzz/vexlo_support.hpp"

namespace
{
using fuzz_support::in_text;
using fuzz_support::text_of;

constexpr size_t kMaxActions = 128;
constexpr range kNone = {VX_NONE, VX_NONE};

const uint64_t kOptions[] = {
    SMART_PAIRS,
    SMART_PERIOD,
    SMART_ENTER,
    SMART_ENTER_LIST,
    SMART_ENTER_LIST_2X,
    SMART_ENTER_LIST_SAME,
    SMART_ENTER_BLOCKQUOTE,
    SMART_ENTER_INDENT,
    SMART_ENTER_HEADER,
    SMART_ENTER_HEADER_TC,
    SMART_ENTER_HEADER_HASH,
    SMART_ENTER_TABLE,
    SMART_TAB_MARK,
    SMART_ENTER_LINEBREAK,
    SMART_COUNT,
    SMART_HISTORY_UNDO,
    SMART_EXPANSION, // with no expansions loaded it never acts
};
const uint64_t kTypingOptions = SMART_PAIRS | SMART_PERIOD | SMART_ENTER | SMART_TAB_MARK;
const int16_t kCoalesceLevels[] = {0, 1, 2, 3, 255};

// clang-format off
const char *const kKeys[] = {
    "\n", "\r\n", "\r", "\t", " ", "(", ")", "\"", "'", ".", "[", "]", "{", "}", "<", ">",
    "s", "S", "#", "-", "*", "|", "1", "a", "\u00e9", "%",
};
const char *const kPieces[] = {
    "- ", "* ", "+ ", "1. ", "9. ", "12. ", "99999999. ", "-", "1.", "- \t", "# ", "## ",
    "###### ", "####### ", "#", "#\t", "| ", "|", " | ", "a | b", "> ", ">", "> > ", ">> ",
    "   > ", "  ", "    ", "\t", " ", "\n", "\n\n", "\r\n", "\r", "word", "the end of it",
    "[Link text]", "[x", "]", "%|", "(", ")", "'", "\"", ".", "\u00e9", "\u00c9t\u00e9",
    "stra\u00dfe", "\xc3", "  \n", "s", "a", "#x", " #", "##", "e\u0308", "\u0308",
    "\u0938\u0940\u0924\u093e", "```\n", "* * *", "- -", "\u00A0",
};
// Bytes a random pair string is made of.
const char kPairBytes[] = "()[]{}<>\"'*`|#-.>s ";
// clang-format on

void require(bool holds, const char *what)
{
    if (holds) return;
    fprintf(stderr, "typing model: %s\n", what);
    __builtin_trap();
}

bool same_range(range a, range b)
{
    return a.location == b.location && a.length == b.length;
}

std::string pieces(FuzzedDataProvider &data, size_t most)
{
    std::string text;
    for (size_t n = data.ConsumeIntegralInRange<size_t>(0, most); n > 0; n--)
        text += data.PickValueInArray(kPieces);
    return text;
}

// The whole character that ends at end; -1 when its bytes are no character.
utf8proc_int32_t character_ending_at(const std::string &text, uint64_t end, uint64_t *start)
{
    *start = end - 1;
    while (*start > 0 && (static_cast<unsigned char>(text[*start]) & 0xC0) == 0x80)
        --*start;
    utf8proc_int32_t cp = -1;
    const auto *bytes = reinterpret_cast<const utf8proc_uint8_t *>(text.data() + *start);
    utf8proc_ssize_t read =
        utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(end - *start), &cp);
    return read == static_cast<utf8proc_ssize_t>(end - *start) ? cp : -1;
}

// The character that ends at end is a whole letter, of any script; combining
// marks (Mn, Mc, Me) count with the character before them.
bool letter_ends_at(const std::string &text, uint64_t end)
{
    uint64_t start = 0;
    utf8proc_int32_t cp = character_ending_at(text, end, &start);
    for (;;) {
        const utf8proc_category_t category = cp < 0 ? UTF8PROC_CATEGORY_CN : utf8proc_category(cp);
        const bool mark = category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC ||
                          category == UTF8PROC_CATEGORY_ME;
        if (!mark || start == 0) break;
        cp = character_ending_at(text, start, &start);
    }
    return cp >= 0 && unicode_is_letter_7_0(static_cast<uint32_t>(cp));
}

bool is_ascii_punctuation(unsigned char c)
{
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Space, tab, NUL, LF, CR or ASCII punctuation.
bool is_separator(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\0' || c == '\n' || c == '\r' || is_ascii_punctuation(c);
}

// The editing context as the typing handlers see it.
struct Model {
    std::string text;
    uint64_t options = 0;
    unsigned char closers[256] = {};
    unsigned char openers[256] = {};
    bool pending = false;
    unsigned char last_typed = 0;
    range last_edit_after = kNone;
    range last_selection = kNone;
    range selection_after0 = kNone; // entry 0 of the per-selection list
    // The selection list the context holds and each selection's last result
    // (entry 0 is selection_after0): setting the same list again keeps them.
    std::vector<range> selections = {range{0, 0}};
    std::vector<range> results = {kNone};
    // Each selection's last edit after; a new list keeps entry 0.
    std::vector<range> edits_after = {kNone};

    unsigned char at(uint64_t p) const
    {
        return p < text.size() ? static_cast<unsigned char>(text[p]) : 0;
    }
    const char *from(uint64_t p) const { return text.c_str() + p; }
    bool on(uint64_t option) const { return (options & option) != 0; }

    // Just after the nearest LF or CR before p; 0 when there is none.
    uint64_t line_start(uint64_t p) const
    {
        while (p > 0 && text[p - 1] != '\n' && text[p - 1] != '\r')
            p--;
        return p;
    }
    // The first NUL, LF or CR at or after p.
    uint64_t line_end(uint64_t p) const
    {
        while (p < text.size() && text[p] != '\n' && text[p] != '\r')
            p++;
        return p;
    }
    uint64_t spaces_and_tabs(uint64_t p) const
    {
        uint64_t n = 0;
        while (at(p + n) == ' ' || at(p + n) == '\t')
            n++;
        return n;
    }

    void build_default_pairs()
    {
        memset(closers, 0, sizeof closers);
        memset(openers, 0, sizeof openers);
        if (on(SMART_PAIRS))
            for (const char *pair : {"\"\"", "''", "()", "<>", "{}"})
                add_pair(pair[0], pair[1]);
        if (on(SMART_PERIOD)) openers[static_cast<unsigned char>('.')] = '.';
        pending = false;
    }
    void assign_pairs(const std::string &pairs)
    {
        memset(closers, 0, sizeof closers);
        memset(openers, 0, sizeof openers);
        if (on(SMART_PAIRS))
            for (size_t i = 0; i + 1 < pairs.size(); i += 2)
                add_pair(pairs[i], pairs[i + 1]);
        if (on(SMART_PERIOD)) openers[static_cast<unsigned char>('.')] = '.';
    }
    void add_pair(char opener, char closer)
    {
        closers[static_cast<unsigned char>(opener)] = static_cast<unsigned char>(closer);
        openers[static_cast<unsigned char>(closer)] = static_cast<unsigned char>(opener);
    }

    // The pending flag is consulted only while an opener and its closer
    // stand around the caret and the caret is where the pair left it (also
    // when no last selection is known, as for the later carets of a list set
    // anew); undo and redo clear it.
    bool pair_around(uint64_t caret) const
    {
        if (caret == 0) return false;
        if (caret != last_selection.location && !same_range(last_selection, kNone)) return false;
        unsigned char closer = closers[at(caret - 1)];
        return closer != 0 && at(caret) == closer;
    }
};

// One replace as the model predicts it; `open` is set when the outcome
// depends on a case the handlers leave unsettled.
struct Prediction {
    range result = kNone;
    range edit = kNone;       // the bytes the edit replaced
    range edit_after = kNone; // the bytes its new text occupies
    bool handler_acted = false;
    bool recorded = false; // the history records an entry for it
    bool open = false;
};

range pairs_handler(Model &m, range &edit, std::string &nt)
{
    uint64_t p = edit.location;
    uint64_t n = edit.length;
    if (n == 1 && nt.empty() && m.pending && m.pair_around(p + 1)) {
        edit = range{p, 2};
        return range{p, 0};
    }
    if (nt.size() != 1 || !m.on(SMART_PAIRS)) {
        m.pending = false;
        return kNone;
    }
    unsigned char c = static_cast<unsigned char>(nt[0]);
    if (n == 0) {
        if (m.openers[c]) {
            if (m.at(p) == c) {
                nt.clear();
                edit = range{p + 1, 0};
                m.pending = false;
                return range{p + 1, 0};
            }
            if (p > 0 && m.at(p - 1) == c) {
                m.pending = false;
                return kNone;
            }
        }
        bool replaces = c == ' ' || c == '\t' ||
                        ((c == 's' || c == 'S') && p > 1 && m.at(p - 1) == '\'' &&
                         letter_ends_at(m.text, p - 1));
        if (replaces && m.pending && m.pair_around(p)) {
            edit = range{p, 1};
            m.pending = false;
            return kNone;
        }
    }
    unsigned char closer = m.closers[c];
    const bool caret_mark = n == 2 && m.text.compare(p, 2, "%|") == 0;
    if (closer && n > 0 && !caret_mark) {
        nt += m.text.substr(p, n);
        nt += static_cast<char>(closer);
        m.pending = false;
        return range{p + nt.size(), 0};
    }
    if (closer && is_separator(m.at(p + n))) {
        nt += static_cast<char>(closer);
        m.pending = true;
        return range{p + 1, 0};
    }
    m.pending = false;
    return kNone;
}

range tab_to_mark(const Model &m, range &edit, std::string &nt)
{
    if (nt != "\t") return kNone;
    uint64_t q = edit.location + edit.length;
    size_t mark = q < m.text.size() ? m.text.find("%|", q) : std::string::npos;
    if (mark == std::string::npos) mark = m.text.find("%|");
    if (mark == std::string::npos) return kNone;
    nt.clear();
    edit.length = 0;
    return range{mark, 2};
}

// A fence may stand above the line's end: the engine may then read the
// line as code, where Return and Tab go in as typed. Whether it does is
// left to the engine; the pieces make no HTML block.
bool fence_possible(const Model &m, uint64_t line_end)
{
    return m.text.find("```") < line_end;
}

// Whether an odd run of backslashes ends just before at in the text.
bool escaped(const std::string &text, size_t at)
{
    size_t run = 0;
    while (run < at && text[at - 1 - run] == '\\')
        run++;
    return run % 2 == 1;
}

// The separator row under a table's first row, byte for byte. Every cell
// that a pipe closes holds a dash: in one or two bytes, the first. A pipe
// after an odd run of backslashes is cell text.
std::string separator_row(std::string row)
{
    const std::string written = row;
    for (size_t i = 0; i < row.size(); i++) {
        if (row[i] != '|' || escaped(written, i)) {
            row[i] = '-';
            continue;
        }
        if (i > 0 && row[i - 1] != '|') row[i - 1] = '\t';
        if (i + 1 < row.size() && row[i + 1] != '|') row[++i] = ' ';
    }
    for (size_t cell = 0, bar; (bar = row.find('|', cell)) != std::string::npos; cell = bar + 1)
        if (bar > cell && row.find('-', cell) > bar) row[cell] = '-';
    return row;
}

// What the separator is built from: the row without the blanks after its
// last pipe that is no escaped cell text, a "-" between adjacent pipes, a
// closing " |" when that pipe opens the row, and an LF for its line end.
std::string separator_source(std::string row)
{
    size_t last_pipe = row.rfind('|');
    while (last_pipe > 0 && escaped(row, last_pipe))
        last_pipe = row.rfind('|', last_pipe - 1);
    if (row.find_first_not_of(" \t", last_pipe + 1) == std::string::npos) row.erase(last_pipe + 1);
    for (size_t bar = row.find("||"); bar != std::string::npos; bar = row.find("||", bar + 2))
        row.insert(bar + 1, "-");
    if (last_pipe == 0) row += " |";
    return row + "\n";
}

void trim_end(std::string &s, const char *bytes)
{
    size_t keep = s.find_last_not_of(bytes);
    s.erase(keep == std::string::npos ? 0 : keep + 1);
}

std::string header_tidy(const std::string &typed, uint64_t options, bool &open)
{
    std::string trimmed = typed;
    trim_end(trimmed, " \t");
    if (options & SMART_ENTER_HEADER_HASH) {
        // a closing run follows a blank (a no-break space too) or is the
        // whole title: "C#" stays, and so does a run of seven or more, which
        // is title text
        size_t run = trimmed.find_last_not_of('#');
        const size_t hashes = trimmed.size() - (run == std::string::npos ? 0 : run + 1);
        const bool after_blank = run == std::string::npos || trimmed[run] == ' ' ||
                                 trimmed[run] == '\t' ||
                                 (run > 0 && trimmed.compare(run - 1, 2, "\u00A0") == 0);
        if (hashes <= 6 && after_blank) trimmed.erase(run + 1);
        trim_end(trimmed, " \t");
    }
    if (!(options & SMART_ENTER_HEADER_TC)) return trimmed;
    char *converted = vx_title_case_text(trimmed.c_str(), static_cast<int64_t>(trimmed.size()));
    require(converted != nullptr, "title case gave no text");
    std::string cased(converted);
    free(converted);
    // Bracketed text is copied back by offset, which holds only while title
    // case keeps the byte length.
    if (cased.size() != trimmed.size()) {
        open = true;
        return cased;
    }
    for (size_t from = cased.find('['); from != std::string::npos; from = cased.find('[', from)) {
        size_t to = cased.find(']', from + 1);
        if (to == std::string::npos) break;
        cased.replace(from, to - from, typed, from, to - from);
        from = to + 1;
    }
    return cased;
}

bool is_blank_line_at(const Model &m, uint64_t start)
{
    return vx_scan_blank_line(m.from(start)) != 0;
}

// The end of a list line's marker at p: a bullet, or digits and ".".
uint64_t marker_end(const Model &m, uint64_t p)
{
    if (m.at(p) == '*' || m.at(p) == '+' || m.at(p) == '-') return p + 1;
    while (m.at(p) >= '0' && m.at(p) <= '9')
        p++;
    return p + 1;
}

// Three or more of the same "*" or "-" and only blanks between, from p to
// the line's end: a rule, no list item.
bool is_rule_at(const Model &m, uint64_t p)
{
    const char mark = static_cast<char>(m.at(p));
    if (mark != '*' && mark != '-') return false;
    const uint64_t e = m.line_end(p);
    const std::string line = m.text.substr(p, e - p);
    return line.find_first_not_of(std::string{mark, ' ', '\t'}) == std::string::npos &&
           std::count(line.begin(), line.end(), mark) >= 3;
}

// The engine reads a marker with nothing after it (not even a blank) as
// text, and a rule as no item.
bool list_item_at(const Model &m, uint64_t l)
{
    const uint64_t marker = l + m.spaces_and_tabs(l);
    const unsigned char after = m.at(marker_end(m, marker));
    return vx_scan_list_line(m.from(l)) && !is_rule_at(m, marker) &&
           (after == ' ' || after == '\t');
}

// An item whose text opens a quote or another item, or starts past a tab or
// five columns after the marker: the engine may read a quote, a list or code
// inside the item as the block at the caret, which is left to it.
bool nested_content(const Model &m, uint64_t l)
{
    const uint64_t end = marker_end(m, l + m.spaces_and_tabs(l));
    const uint64_t spacing = m.spaces_and_tabs(end);
    return m.at(end + spacing) == '>' || vx_scan_list_line(m.from(end + spacing)) || spacing >= 5 ||
           m.text.substr(end, spacing).find('\t') != std::string::npos;
}

// A tab, or four spaces or more, before the line's text: the engine may read
// the line as code or as one of the paragraph above, which is left to it.
bool deeply_indented(const Model &m, uint64_t l)
{
    const uint64_t indent = m.spaces_and_tabs(l);
    return indent >= 4 || m.text.substr(l, indent).find('\t') != std::string::npos;
}

// The start of the line above the one that starts at l (> 0): a CR LF pair
// ends one line.
uint64_t line_above(const Model &m, uint64_t l)
{
    uint64_t end = l - 1;
    if (end > 0 && m.text[end] == '\n' && m.text[end - 1] == '\r') end--;
    return m.line_start(end);
}

// An item the engine surely reads as one: from the text's start or a blank
// line down to it, a run of items with the same indentation and the same
// bullet or enumerators, none deeply indented. Whether an item continues or
// interrupts some other block above is left to the engine.
bool settled_item(const Model &m, uint64_t l)
{
    const uint64_t indent = m.spaces_and_tabs(l);
    const auto kind = [&](uint64_t start) {
        const unsigned char marker = m.at(start + indent);
        return marker >= '0' && marker <= '9' ? '.' : marker;
    };
    for (uint64_t start = l;; start = line_above(m, start)) {
        if (!list_item_at(m, start) || deeply_indented(m, start) ||
            m.spaces_and_tabs(start) != indent || kind(start) != kind(l))
            return false;
        if (start == 0 || is_blank_line_at(m, line_above(m, start))) return true;
    }
}

// A line led by a letter or a pipe: a paragraph or table line, which a row
// right below continues.
bool continued_by_row(const Model &m, uint64_t start)
{
    const unsigned char c = m.at(start);
    return c == '|' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Return made the item, or the last key was a Tab that went in at the start
// of its line; a tab typed as text further on does not count.
bool item_just_made_or_indented(const Model &m, uint64_t l)
{
    return m.last_typed == '\n' || m.last_typed == '\r' ||
           (m.last_typed == '\t' && m.last_edit_after.location == l);
}

range table_tab(const Model &m, range &edit, std::string &nt, bool &open)
{
    if (edit.length != 0 || nt != "\t") return kNone;
    uint64_t caret = edit.location;
    uint64_t l = m.line_start(caret);
    if (caret == l) return kNone;
    if (vx_scan_list_line(m.from(l))) {
        uint64_t e = m.line_end(caret);
        if (caret != e) return kNone;
        if (item_just_made_or_indented(m, l)) {
            // Only an item the page has is indented, as Return reads it.
            if (!list_item_at(m, l)) return kNone;
            open = fence_possible(m, e) || !settled_item(m, l);
            edit = range{l, 0};
            return range{e + 1, 0};
        }
    }
    if (!vx_scan_table_line(m.from(l))) return kNone;
    // A row in code is text. Whether blanks before its first pipe (no-break
    // spaces too), after quote or list markers too, make the line code is
    // left to the engine.
    const std::string before_pipe = m.text.substr(l, m.text.find('|', l) - l);
    open = fence_possible(m, m.line_end(caret)) || before_pipe.find('\t') != std::string::npos ||
           before_pipe.find("    ") != std::string::npos ||
           before_pipe.find("\u00A0") != std::string::npos;
    nt += "| ";
    return range{caret + 3, 0};
}

range smart_return(Model &m, range &edit, std::string &nt, bool &open)
{
    if (edit.length != 0 || (nt != "\n" && nt != "\r" && nt != "\r\n")) return kNone;
    const uint64_t caret = edit.location;
    const uint64_t l = m.line_start(caret);
    const uint64_t e = m.line_end(caret);
    if (caret == l) return kNone;
    const std::string &t = m.text;

    // The line end before the caret's line, and whether an empty line ends
    // right before it.
    auto break_before = [&](uint64_t p) -> uint64_t {
        if (p >= 2 && t.compare(p - 2, 2, "\r\n") == 0) return 2;
        return p >= 1 && (t[p - 1] == '\n' || t[p - 1] == '\r') ? 1 : 0;
    };
    const uint64_t above = break_before(l);
    const size_t typed_size = nt.size();
    if (m.on(SMART_ENTER_LINEBREAK) && above > 0 && l > above + 2 &&
        t.compare(l - above - 2, 2, "  ") == 0)
        nt = "  " + nt;

    const char *line = m.from(l);
    const uint64_t indent = m.spaces_and_tabs(l);
    // One level of indentation: a tab, or up to four spaces.
    auto indent_unit = [&] {
        if (t[l] == '\t') return uint64_t{1};
        uint64_t n = 0;
        while (n < 4 && m.at(l + n) == ' ')
            n++;
        return n;
    };
    // Between a lone CR and an LF, which would pair, the emptied line keeps
    // a CR of its own.
    auto remove = [&](range removed, uint64_t at) {
        edit = removed;
        const uint64_t after = removed.location + removed.length;
        const bool apart = removed.location > 0 && t[removed.location - 1] == '\r' &&
                           after < t.size() && t[after] == '\n';
        nt = apart ? "\r" : "";
        return range{at, 0};
    };

    const bool list_item = m.on(SMART_ENTER_LIST) && list_item_at(m, l);
    const bool quote = m.on(SMART_ENTER_BLOCKQUOTE) && vx_scan_quote_line(line);
    const bool structured = list_item || (m.on(SMART_ENTER_HEADER) && vx_scan_atx_line(line)) ||
                            (m.on(SMART_ENTER_TABLE) && vx_scan_pipe_line(line)) || quote;
    if ((structured || nt.size() > typed_size) && fence_possible(m, e)) {
        open = true;
        return kNone;
    }
    // Code or a paragraph's line may hold what looks like an item or a quote.
    if ((list_item && (!settled_item(m, l) || nested_content(m, l))) ||
        (!list_item && quote && deeply_indented(m, l))) {
        open = true;
        return kNone;
    }

    if (list_item) {
        const uint64_t marker = l + indent;
        uint64_t marker_length = 1;
        std::string next_marker(1, t[marker]);
        if (!vx_is_bullet(m.from(marker))) {
            uint64_t digits = 0;
            uint64_t number = 0;
            while (m.at(marker + digits) >= '0' && m.at(marker + digits) <= '9')
                number = number * 10 + (t[marker + digits++] - '0');
            // Past the range of the counter the next number is not settled.
            if (digits > 18) open = true;
            marker_length = digits + 1;
            next_marker = std::to_string(number + 1) + ".";
        }
        const uint64_t spacing = m.spaces_and_tabs(marker + marker_length);
        const uint64_t content = marker + marker_length + spacing;

        bool blank_line = false;
        if (l < 2 || !m.on(SMART_ENTER_LIST_SAME)) {
            blank_line = m.on(SMART_ENTER_LIST_2X);
        } else if (l == above || break_before(l - above) > 0) { // the line above is empty
            bool list_above = false;
            for (uint64_t start = l; start > 0;) {
                start = m.line_start(start - 1);
                if (!is_blank_line_at(m, start)) {
                    list_above = vx_scan_list_line(m.from(start)) != 0;
                    break;
                }
            }
            blank_line = list_above || m.on(SMART_ENTER_LIST_2X);
        }
        // The blank line ends with an LF, or with a CR after a typed lone CR,
        // which an LF would pair with.
        if (blank_line) nt += nt.back() == '\r' ? '\r' : '\n';
        nt += t.substr(l, indent) + next_marker + t.substr(content - spacing, spacing);
        if (content < e) return range{caret + nt.size(), 0};
        if (indent == 0) return remove(range{l, e - l}, l);
        const uint64_t unit = indent_unit();
        return remove(range{l, unit}, e - unit);
    }

    if (m.on(SMART_ENTER_HEADER) && vx_scan_atx_line(line)) {
        const uint64_t hashes = vx_scan_atx_level(line);
        const uint64_t title = l + hashes + m.spaces_and_tabs(l + hashes);
        // A Return inside the hashes or the spacing after them is not settled.
        if (caret < title) {
            open = true;
            return kNone;
        }
        if (title == e) return remove(range{l, e - l}, l);
        nt = t.substr(l, title - l) + header_tidy(t.substr(title, caret - title), m.options, open);
        if (m.on(SMART_ENTER_HEADER_HASH)) nt += " " + std::string(hashes, '#');
        nt += "\n\n";
        edit = range{l, caret - l};
        return range{l + nt.size(), 0};
    }

    if (m.on(SMART_ENTER_TABLE) && vx_scan_pipe_line(line)) {
        // The row is a first row where it starts a block: at the text's
        // start or after a blank line; below a paragraph or table line it is
        // none. Whether a row indented by a tab or four spaces is code, and
        // what a header, a rule or an indented line above makes of a row, is
        // left to the engine.
        const uint64_t above_start = l == 0 ? 0 : m.line_start(l - above);
        const bool first_row = l == 0 || is_blank_line_at(m, above_start);
        if (deeply_indented(m, l) || (!first_row && !continued_by_row(m, above_start))) {
            open = true;
            return kNone;
        }
        if (first_row) {
            // From the row's first "|": a separator is never indented.
            const std::string separator =
                separator_row(separator_source(t.substr(l + indent, e - l - indent)));
            require(cvl_scan_table_separator((separator + "\n").c_str()) == separator.size() + 1,
                    "the separator under a first row is no separator row");
            nt += separator + "\n| ";
        } else if (vx_scan_blank_line(m.from(l + 1))) {
            return remove(range{l, e - l}, l);
        } else {
            nt += "| ";
        }
        return range{e + nt.size(), 0};
    }

    if (quote) {
        const uint64_t markers = vx_scan_quote_markers(m.from(l + indent));
        const uint64_t content = l + indent + markers + m.spaces_and_tabs(l + indent + markers);
        nt += t.substr(l, content - l);
        if (content < e) return range{caret + nt.size(), 0};
        const uint64_t from = l + indent;
        const uint64_t first = vx_scan_quote_marker(m.from(from));
        const uint64_t cut = markers > first ? first + m.spaces_and_tabs(from + first) : e - from;
        return remove(range{from, cut}, e - cut);
    }

    if (!m.on(SMART_ENTER_INDENT)) return kNone;
    nt += t.substr(l, indent);
    if (indent == 0 || l + indent != e) return kNone;
    const uint64_t unit = indent_unit();
    return remove(range{l, unit}, e - unit);
}

// vx_replace over a valid range, as the pipeline runs it with change
// tracking and expansions off.
Prediction replace(Model &m, range requested, const std::string &typed)
{
    Prediction out;
    range edit = requested;
    std::string nt = typed;
    range result = kNone;
    if (m.on(SMART_PAIRS | SMART_PERIOD))
        result = pairs_handler(m, edit, nt);
    else
        m.pending = false; // a paste: the pending closer is no longer the pair's
    if (same_range(result, kNone) && m.on(SMART_TAB_MARK)) result = tab_to_mark(m, edit, nt);
    if (same_range(result, kNone) && m.on(SMART_PERIOD)) result = table_tab(m, edit, nt, out.open);
    if (same_range(result, kNone) && m.on(SMART_ENTER))
        result = smart_return(m, edit, nt, out.open);
    if (out.open) return out;
    out.handler_acted = !same_range(result, kNone);
    out.recorded = edit.length != 0 || !nt.empty();
    require(edit.location <= m.text.size() && edit.length <= m.text.size() - edit.location,
            "the model's edit left the text");
    m.text.replace(edit.location, edit.length, nt);
    if (!out.handler_acted) result = range{requested.location + nt.size(), 0};
    out.result = result;
    out.edit = edit;
    out.edit_after = range{edit.location, nt.size()};
    m.selection_after0 = result;
    m.last_typed = fuzz_support::typed_byte(typed);
    m.last_edit_after = out.edit_after;
    m.last_selection = result;
    return out;
}

void take_over(Model &m, const Vexlo *ctx)
{
    m.text = text_of(ctx);
    m.pending = ctx->pair_pending != 0;
    m.last_typed = ctx->last_typed_byte;
    m.last_edit_after = vx_last_edit_range_after(ctx);
    m.last_selection = vx_last_selected_range(ctx);
    m.selection_after0 = vx_range_array_at(ctx->selection_after, 0);
    m.selections = fuzz_support::selections_of(ctx);
    m.results.clear();
    for (uint64_t i = 0; i < m.selections.size(); i++)
        m.results.push_back(vx_range_array_at(ctx->selection_after, i));
    m.edits_after.clear();
    for (uint64_t i = 0; i < std::max<uint64_t>(1, m.selections.size()); i++)
        m.edits_after.push_back(vx_range_array_at(ctx->edit_after, i));
}

void compare(const Model &m, const Vexlo *ctx)
{
    require(text_of(ctx) == m.text, "text");
    require(same_range(vx_last_selected_range(ctx), m.last_selection), "last selection");
    require((ctx->pair_pending != 0) == m.pending, "pair-pending flag");
    require(ctx->last_typed_byte == m.last_typed, "last typed byte");
    require(same_range(vx_range_array_at(ctx->selection_after, 0), m.selection_after0),
            "first entry of the selections' results");
}

// A selection list checked against the text: accepted whole (sorted by
// location when it holds more than one range) or emptied.
std::vector<range> normalized(std::vector<range> list, uint64_t length)
{
    if (list.empty() || list[0].location + list[0].length > length) return {};
    if (list.size() == 1) return list;
    std::stable_sort(list.begin(), list.end(),
                     [](range a, range b) { return a.location < b.location; });
    for (size_t i = 0; i < list.size(); i++) {
        if (list[i].location + list[i].length > length) return {};
        if (i + 1 < list.size() && list[i].location + list[i].length > list[i + 1].location)
            return {};
    }
    return list;
}

// An edit as the undo history holds it.
struct Entry {
    std::string before;
    std::string after;
    range requested;
    range selection_after; // the handler's result, else (-1,-1)
};

void require_state(const Vexlo *ctx, const std::string &text, range selection, const char *what)
{
    require(text_of(ctx) == text, what);
    require(same_range(vx_last_selected_range(ctx), selection), what);
}

// The undo list without coalescing, one entry per recorded edit or undo:
// the text after it (in list order), the range it asked to replace, the
// selection it left, and which inverse undid it.
struct History {
    struct Node {
        std::string state;
        range before = kNone;
        range after = kNone;
        size_t undone_by = 0; // 0: not undone (the root undoes nothing)
    };
    std::vector<Node> list;
    size_t current = 0;
    bool history_mode = false;

    void restart(const std::string &text)
    {
        list.assign(1, Node{text});
        current = 0;
    }
    void record(const std::string &state, range before, range after)
    {
        if (!history_mode) list.resize(current + 1);
        list.push_back(Node{state, before, after});
        current = list.size() - 1;
    }
};

// Undo gives back the text of the entry before the current one with the
// range the undone entry asked to replace; in history mode it appends the
// inverse, so that later undos walk back through it. Redo applies the entry
// after the current one and leaves the selection it left; in history mode
// it needs some later entry that was undone, and drops the inverse at the
// end when that one undid the entry redone.
void history_step(Model &m, Vexlo *ctx, History &h, bool undo)
{
    if (undo) {
        bool done = vx_undo(ctx);
        require(done == (h.current > 0), "undo done or refused");
        if (!done) return;
        History::Node undone = h.list[h.current];
        m.text = h.list[h.current - 1].state;
        m.last_selection = undone.before;
        if (h.history_mode) {
            h.list.push_back(History::Node{m.text, undone.after, undone.before});
            h.list[h.current].undone_by = h.list.size() - 1;
        }
        h.current--;
    } else {
        bool possible = h.current + 1 < h.list.size();
        if (h.history_mode) {
            possible = false;
            for (size_t j = h.current + 1; j < h.list.size(); j++)
                possible = possible || h.list[j].undone_by != 0;
        }
        bool done = vx_redo(ctx);
        require(done == possible, "redo done or refused");
        if (!done) return;
        History::Node &redone = h.list[++h.current];
        m.text = redone.state;
        m.last_selection = redone.after;
        if (h.history_mode && redone.undone_by == h.list.size() - 1) {
            redone.undone_by = 0;
            h.list.pop_back();
        }
    }
    m.last_typed = 0;
    m.pending = false;
    compare(m, ctx);
}

// What the checks know of the history: the edits since it last started
// afresh, and without coalescing the whole undo list.
struct Known {
    std::vector<Entry> edits;
    History history;

    void add(const Entry &entry)
    {
        edits.push_back(entry);
        history.record(entry.after, entry.requested, entry.selection_after);
    }
};

// With coalescing, one undo takes back a run of edits: the text becomes the
// one from before some earlier edit, with the range that edit asked to
// replace. One redo brings the text after the newest edit back.
void undo_coalesced(Model &m, Vexlo *ctx, const std::vector<Entry> &edits)
{
    require(vx_undo(ctx), "undo refused");
    std::string undone = text_of(ctx);
    range selection = vx_last_selected_range(ctx);
    bool found = false;
    for (size_t i = edits.size(); i-- > 0 && !found;)
        found = edits[i].before == undone && same_range(edits[i].requested, selection);
    require(found, "undo after coalescing");
    require(vx_redo(ctx), "redo refused");
    require_state(ctx, edits.back().after, edits.back().selection_after, "redo");
    m.last_selection = vx_last_selected_range(ctx);
    m.last_typed = 0;
    m.pending = false;
    compare(m, ctx);
}

// Undo and redo over the newest edits: with coalescing one undo and one
// redo, else some undos followed by as many redos.
void undo_some(Model &m, Vexlo *ctx, Known &known, size_t steps, bool coalescing)
{
    if (steps == 0 || known.edits.empty()) return;
    if (coalescing) {
        undo_coalesced(m, ctx, known.edits);
        return;
    }
    for (size_t i = 0; i < steps; i++)
        history_step(m, ctx, known.history, true);
    for (size_t i = 0; i < steps; i++)
        history_step(m, ctx, known.history, false);
}

// Where a model run was not compared: the context's state is taken over
// and the history starts afresh, so that every entry is one the checks know.
void start_afresh(Model &m, Vexlo *ctx, Known &known)
{
    take_over(m, ctx);
    vx_reset_undo_stack(ctx);
    known.edits.clear();
    known.history.restart(m.text);
}

// One key typed into every selection of the list, from the last to the
// first: each edit starts from the pair-pending flag and the typed byte as
// they stood before the first one and from its own selection's last result
// (none when the list given is not the one the context held); its result
// becomes the selection, and the selections after it move by its growth.
void type_into_selections(Model &m, Vexlo *ctx, const std::vector<range> &given,
                          const std::string &key, Known &known)
{
    vx_set_selected_ranges(ctx, given.data(), given.size());
    const bool held = std::equal(given.begin(), given.end(), m.selections.begin(),
                                 m.selections.end(), same_range);
    if (!held) {
        m.results.assign(given.size(), kNone);
        m.edits_after.resize(1);
        m.edits_after.resize(given.size(), kNone);
    }
    m.selections = normalized(held ? m.selections : given, m.text.size());
    std::vector<range> selections = m.selections;
    std::vector<range> listed = fuzz_support::selections_of(ctx);
    require(listed.size() == selections.size(), "selection list count");
    for (size_t i = 0; i < listed.size(); i++)
        require(same_range(listed[i], selections[i]), "selection list");
    if (selections.empty()) return;

    const size_t n = selections.size();
    std::vector<range> &results = m.results;
    std::vector<range> edits_after = m.edits_after;
    // Entry 0 is the first selection's own result: the later selections'
    // edits, made first, leave theirs in it too, but the first selection
    // starts from the one it held before the walk.
    results[0] = m.selection_after0;
    std::vector<Entry> made;
    bool open = false;
    const bool pending = m.pending;
    const unsigned char typed = m.last_typed;
    for (size_t i = n; i-- > 0 && !open;) {
        m.pending = pending;
        m.last_typed = typed;
        m.last_selection = results[i];
        m.last_edit_after = edits_after[i];
        range requested = selections[i];
        // An edit before reached past the place of this one: offsets that
        // point past the text are not settled, nor is a selection that an
        // edit made before it reached back over (a list item's Tab indents
        // from the line's start).
        if (requested.location + requested.length > m.text.size()) {
            open = true;
            break;
        }
        for (size_t j = i + 1; j < n; j++)
            if (edits_after[j].location < requested.location + requested.length) open = true;
        if (open) break;
        std::string before = m.text;
        Prediction p = replace(m, requested, key);
        if (p.open) {
            open = true;
            break;
        }
        if (p.recorded)
            made.push_back({before, m.text, requested, p.handler_acted ? p.result : kNone});
        selections[i] = results[i] = m.last_selection;
        edits_after[i] = p.edit_after;
        // The later selections move past the edit; one that lies before it
        // or touches its start (Tab wrapped back to a mark) stays, as does
        // every one when the edit changed nothing; one it reached into is
        // not settled.
        const int64_t delta = static_cast<int64_t>(m.text.size() - before.size());
        const uint64_t old_end = p.edit.location + p.edit.length;
        for (size_t j = i + 1; j < n; j++) {
            for (range *r : {&selections[j], &results[j], &edits_after[j]}) {
                if ((r->location < p.edit.location && r->location + r->length <= p.edit.location) ||
                    (p.edit.length == 0 && delta == 0))
                    continue;
                if (r->location < old_end) open = true;
                r->location += delta;
            }
        }
    }
    range merged = vx_replace_selections(ctx, key.data(), key.size());
    if (open || edits_after[n - 1].location + edits_after[n - 1].length < edits_after[0].location) {
        start_afresh(m, ctx, known);
        return;
    }
    compare(m, ctx);
    const uint64_t merged_end = edits_after[n - 1].location + edits_after[n - 1].length;
    m.last_edit_after = range{edits_after[0].location, merged_end - edits_after[0].location};
    require(same_range(merged, m.last_edit_after), "merged last edit after");
    listed = fuzz_support::selections_of(ctx);
    require(listed.size() == n, "selection count after typing");
    for (size_t i = 0; i < n; i++)
        require(same_range(listed[i], selections[i]), "selections after typing");
    m.selections = selections;
    m.edits_after = edits_after;
    for (const Entry &entry : made)
        known.add(entry);
}

// One to four ranges anywhere in a text of length bytes, each up to four
// bytes long.
std::vector<range> some_selections(FuzzedDataProvider &data, uint64_t length)
{
    std::vector<range> out;
    for (size_t n = data.ConsumeIntegralInRange<size_t>(1, 4); n > 0; n--) {
        uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, length);
        uint64_t most = std::min<uint64_t>(4, length - location);
        out.push_back({location, data.ConsumeIntegralInRange<uint64_t>(0, most)});
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    Model m;
    m.options = SMART_RECORD_HISTORY;
    for (uint64_t option : kOptions)
        if (data.ConsumeBool()) m.options |= option;
    const int16_t level = data.PickValueInArray(kCoalesceLevels);
    m.text = pieces(data, 24);

    Vexlo *ctx = vx_new(m.text.data(), m.text.size(), m.options);
    require(ctx != nullptr, "no context");
    m.options = vx_get_options(ctx);
    vx_set_undo_coalesce_level(ctx, level);
    m.build_default_pairs();
    if (data.ConsumeBool()) {
        std::string pairs;
        for (size_t n = data.ConsumeIntegralInRange<size_t>(0, 9); n > 0; n--)
            pairs += kPairBytes[data.ConsumeIntegralInRange<size_t>(0, sizeof kPairBytes - 2)];
        vx_assign_smart_pairs(ctx, pairs.c_str());
        m.assign_pairs(pairs);
    }
    compare(m, ctx);

    Known known;
    known.history.history_mode = m.on(SMART_HISTORY_UNDO);
    known.history.restart(m.text);
    range selection = {m.text.size(), 0};
    for (size_t i = 0; i < kMaxActions && data.remaining_bytes() > 0; i++) {
        std::string typed;
        range requested = selection;
        bool paste = false;
        switch (data.ConsumeIntegralInRange(0, 9)) {
        case 0: { // a caret move or a selection
            uint64_t length = m.text.size();
            uint64_t location = data.ConsumeIntegralInRange<uint64_t>(0, length);
            selection = {location, data.ConsumeIntegralInRange<uint64_t>(0, length - location)};
            continue;
        }
        case 1: // Backspace
            if (selection.length == 0) {
                if (selection.location == 0) continue;
                requested = {selection.location - 1, 1};
            }
            break;
        case 2:
            typed = pieces(data, 3);
            paste = true;
            break;
        case 4: // Undo or Redo on its own
            if (level != 0) continue;
            history_step(m, ctx, known.history, data.ConsumeBool());
            selection = in_text(ctx, vx_last_selected_range(ctx));
            continue;
        case 3: { // one key into several selections
            // Often the list the context holds, as the host writes back the
            // carets it read before every key.
            std::vector<range> given = m.selections;
            if (given.empty() || data.ConsumeBool()) given = some_selections(data, m.text.size());
            // Ranges that share a location have no settled order.
            for (size_t a = 0; a < given.size(); a++)
                for (size_t b = a + 1; b < given.size(); b++)
                    if (given[a].location == given[b].location) given.clear();
            if (given.empty()) continue;
            type_into_selections(m, ctx, given, data.PickValueInArray(kKeys), known);
            undo_some(m, ctx, known, data.ConsumeIntegralInRange<size_t>(0, 4), level != 0);
            selection = in_text(ctx, vx_last_selected_range(ctx));
            continue;
        }
        default:
            typed = data.PickValueInArray(kKeys);
            break;
        }

        Model before = m;
        if (paste) m.options &= ~kTypingOptions;
        Prediction key = replace(m, requested, typed);
        if (paste) m.options = before.options;

        if (paste) vx_disable_options(ctx, kTypingOptions);
        range result =
            vx_replace(ctx, requested.location, requested.length, typed.data(), typed.size());
        if (paste) vx_enable_options(ctx, before.options & kTypingOptions);
        selection = in_text(ctx, result);

        if (key.open) {
            start_afresh(m, ctx, known);
            continue;
        }
        require(same_range(result, key.result), "selection left");
        compare(m, ctx);
        if (key.recorded) {
            known.add({before.text, m.text, requested, key.handler_acted ? key.result : kNone});
            undo_some(m, ctx, known, data.ConsumeIntegralInRange<size_t>(0, 4), level != 0);
        }
    }
    vx_free(ctx, 1);
    return 0;
}
