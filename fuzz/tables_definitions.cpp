// Builds documents of tables and definition lists (with plain paragraphs
// between them) and checks the whole HTML body against a model written from
// the table and definition-list rules:
// - tables: header rows before the separator row give header cells, the
//   rows after it (up to a blank line) a body of data cells; cells are cut
//   at every bar run (escaped bars stay text, bars inside backticks cut too,
//   a leading run starts no cell, nor do blanks alone after the last run:
//   trailing spaces belong to the line end); a run of n >= 2 bars spans n
//   columns; each cell takes the alignment of its column from the
//   separator's cells, and the column group lists them; a
//   paragraph right after the table (at most one blank line, and only after
//   a body) that holds a bracket and at most a label bracket becomes the
//   caption and gives the table its id. Tables also stand in block quotes
//   (markers with or without a space, or lazy lines) and, indented, inside
//   definitions;
// - definition lists: every line of the term paragraph is a term, each ":"
//   line starts a definition that takes the lines after it, a definition
//   whose blank line is followed by indented blocks keeps its paragraph
//   tags, and lists with only blank lines between them share one list
//   element; definitions with no term form a paragraph that keeps its text.
// Lines end in LF, CR LF or CR, as the first input byte says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "markup/api.h"

#include "fuzz/input_bytes.hpp"
#include "label_model.hpp"

namespace
{

using fuzz_support::Bytes;

const char *const nbsp = "\xc2\xa0";

// One piece of a table line: a bar run, a run of blanks, or other text with
// the HTML it writes.
struct Item {
    enum Kind { bars, blanks, text } kind;
    std::string src, html;
    int backticks = 0; // unpaired backticks in the text
};

Item bar_run(int n)
{
    return {Item::bars, std::string(n, '|'), {}};
}
Item blank_run(const std::string &s)
{
    return {Item::blanks, s, {}};
}
Item text_item(const std::string &s, const std::string &h)
{
    return {Item::text, s, h};
}

// A run of n spaces inside a line: a single space is text, two or three
// are one indentation token, four are one token each; each token writes
// one space.
std::string spaces_html(size_t n)
{
    return std::string(n / 4 + (n % 4 ? 1 : 0), ' ');
}

struct Cell {
    std::string html;
    int bars_after; // length of the bar run that ends the cell, 0 at the line end
};

// The bytes of spaces before a line end that the line-end token takes:
// two or more spaces or no-break spaces make a hard break with it, a single
// space (not a no-break one) a plain line end.
size_t absorbed_tail(const std::string &s, bool *single_space = nullptr)
{
    size_t chars = 0, bytes = 0;
    for (;;) {
        size_t end = s.size() - bytes;
        if (end >= 1 && s[end - 1] == ' ')
            bytes += 1;
        else if (end >= 2 && s.compare(end - 2, 2, nbsp) == 0)
            bytes += 2;
        else
            break;
        chars++;
    }
    bool single = chars == 1 && s.back() == ' ';
    if (single_space) *single_space = single;
    return chars >= 2 || single ? bytes : 0;
}

// Neighbouring blank runs, or bar runs, read as one; a line's leading spaces stay at most
// three (four would indent it).
std::vector<Item> normalised(const std::vector<Item> &items)
{
    std::vector<Item> out;
    for (const Item &item : items) {
        if (item.src.empty()) continue;
        if (!out.empty() && out.back().kind == item.kind && item.kind != Item::text)
            out.back().src += item.src;
        else
            out.push_back(item);
    }
    if (!out.empty() && out[0].kind == Item::blanks && out[0].src.size() > 3) out[0].src.resize(3);
    return out;
}

// The cells of a table line as the row split makes them.
std::vector<Cell> split_cells(std::vector<Item> items, bool lone_space_is_text)
{
    // Leading spaces are an indentation token, which the clean-up drops; a
    // lone space that is text goes too when a bar run follows it.
    if (!items.empty() && items.front().kind == Item::blanks &&
        items.front().src.find_first_not_of(' ') == std::string::npos &&
        (items.front().src.size() > 1 || !lone_space_is_text ||
         (items.size() > 1 && items[1].kind == Item::bars)))
        items.erase(items.begin());
    // Blanks alone after the last bar run open no cell either.
    if (!items.empty() && items.back().kind == Item::blanks) {
        std::string &s = items.back().src;
        s.resize(s.size() - absorbed_tail(s));
        if (s.empty() || (items.size() > 1 && items[items.size() - 2].kind == Item::bars))
            items.pop_back();
    }
    std::vector<Cell> cells;
    size_t i = !items.empty() && items[0].kind == Item::bars ? 1 : 0;
    while (i < items.size()) {
        size_t end = i;
        int backticks = 0;
        for (; end < items.size() && items[end].kind != Item::bars; end++)
            backticks += items[end].backticks;
        Cell cell{{}, 0};
        for (; i < end; i++) {
            const Item &item = items[i];
            if (item.kind == Item::blanks) cell.html += spaces_html(item.src.size());
            // A lone backtick pairs with nothing in its cell.
            else if (item.backticks && backticks == 1)
                cell.html += item.src;
            else
                cell.html += item.html;
        }
        if (end < items.size()) cell.bars_after = static_cast<int>(items[end].src.size());
        cells.push_back(cell);
        i = end + 1;
    }
    return cells;
}

std::string line_source(const std::vector<Item> &items)
{
    std::string s;
    for (const Item &item : items)
        s += item.src;
    return s;
}

// The separator row's form: an optional blank or bar, blanks, cells that
// end in a bar, an optional last cell, the line end.
bool is_blank_at(const std::string &s, size_t i, size_t &len)
{
    if (i < s.size() && (s[i] == ' ' || s[i] == '\t')) return len = 1, true;
    if (s.compare(i, 2, nbsp) == 0) return len = 2, true;
    return false;
}

size_t skip_blanks(const std::string &s, size_t i)
{
    size_t len;
    while (is_blank_at(s, i, len))
        i += len;
    return i;
}

bool is_mark(char c)
{
    return c == '-' || c == '+' || c == ':' || c == '=';
}

bool separator_form(const std::string &s)
{
    size_t i = 0, len;
    if (is_blank_at(s, 0, len))
        i = len;
    else if (!s.empty() && s[0] == '|')
        i = 1;
    i = skip_blanks(s, i);
    int piped = 0;
    for (;;) {
        size_t j = i;
        while (j < s.size() && is_mark(s[j]))
            j++;
        if (j == i) break;
        j = skip_blanks(s, j);
        if (j < s.size() && s[j] == '|') {
            i = skip_blanks(s, j + 1);
            piped++;
            continue;
        }
        if (!piped) return false;
        i = j;
        break;
    }
    return piped && i == s.size();
}

// The alignment code of a separator cell, from its first byte to its bar
// or the line end.
int align_code(const std::string &cell)
{
    size_t i = skip_blanks(cell, 0);
    int code = 0;
    if (i < cell.size() && cell[i] == ':') code |= 1, i++;
    size_t run = i;
    while (i < cell.size() && (cell[i] == '-' || cell[i] == '='))
        i++;
    if (i == run) return 0;
    if (i < cell.size() && cell[i] == ':') code = (code & 1) ? 4 : 2, i++;
    if (i < cell.size() && cell[i] == '+') code |= 8, i++;
    return skip_blanks(cell, i) == cell.size() ? code : 0;
}

char align_letter(int code)
{
    static const char letters[] = "lrncnnnNLRnC";
    return code >= 1 && code <= 12 ? letters[code - 1] : 'n';
}

// What a line of marks and bars is classified as: a table line, or
// something else (a list item, a definition) that would end the table.
bool starts_table_line(const std::string &s)
{
    size_t i = 0;
    while (i < s.size() && i < 3 && s[i] == ' ')
        i++;
    if (i >= s.size()) return false;
    char c = s[i];
    bool next_blank = i + 1 < s.size() && (s[i + 1] == ' ' || s[i + 1] == '\t');
    if ((c == '-' || c == '+') && next_blank) return false;
    if (c == ':') return false;
    return s.find('|') != std::string::npos;
}

std::string word(Bytes &in)
{
    static const char *const words[] = {"a", "bc", "Def", "x1", "qq", "Zed"};
    return words[in.pick(6)];
}

// A row of content cells: never a separator, since its text holds letters.
std::vector<Item> content_row(Bytes &in)
{
    std::vector<Item> items;
    unsigned lead = in.pick(6);
    if (lead >= 4) items.push_back(blank_run(std::string(lead - 3, ' ')));
    bool leading_bar = in.pick(2);
    if (leading_bar) items.push_back(bar_run(1 + (in.pick(4) == 0)));
    unsigned cells = 1 + in.pick(5);
    if (!leading_bar && cells == 1) cells = 2;
    for (unsigned c = 0; c < cells; c++) {
        if (c) items.push_back(bar_run(in.pick(5) ? 1 : 2 + in.pick(2)));
        bool code = false; // one backtick form per cell
        unsigned pieces = in.pick(4);
        for (unsigned p = 0; p < pieces; p++) {
            switch (in.pick(7)) {
            case 0:
            case 1:
                items.push_back(text_item(word(in), {}));
                items.back().html = items.back().src;
                break;
            case 2:
                items.push_back(blank_run(std::string(1 + in.pick(5), ' ')));
                break;
            case 3:
                items.push_back(text_item("\\|", "|"));
                break;
            case 4:
                items.push_back(text_item("&", "&amp;"));
                break;
            case 5:
                if (code) break;
                code = true;
                {
                    std::string w = word(in);
                    items.push_back(text_item("`" + w + "`", "<code>" + w + "</code>"));
                }
                break;
            default:
                if (code) break;
                code = true;
                items.push_back(text_item("`", "`"));
                items.back().backticks = 1;
                break;
            }
        }
    }
    if (in.pick(2)) items.push_back(bar_run(1 + (in.pick(4) == 0)));
    if (in.pick(3) == 0) items.push_back(blank_run(std::string(1 + in.pick(3), ' ')));
    return normalised(items);
}

// A line of marks and bars, a separator or not; written rows use spaces
// only as blanks, the separator that ends the head any blanks.
std::vector<Item> marks_row(Bytes &in, bool any_blanks)
{
    static const char *const marks[] = {"-", "---", ":-",  "-:", ":-:", "-+", ":-+", "-:+",  ":-:+",
                                        "=", ":=:", "-:-", "+",  ":",   "::", "+-",  "=-=:", "--"};
    auto blanks = [&](Bytes &b) -> std::string {
        unsigned k = b.pick(any_blanks ? 6 : 3);
        switch (k) {
        case 0:
            return "";
        case 1:
            return " ";
        case 2:
            return "  ";
        case 3:
            return "\t";
        case 4:
            return nbsp;
        default:
            return " \t";
        }
    };
    std::vector<Item> items;
    bool leading_bar = false;
    switch (in.pick(5)) {
    case 0:
        items.push_back(bar_run(1));
        leading_bar = true;
        break;
    case 1:
        items.push_back(blank_run(" "));
        items.push_back(bar_run(1));
        leading_bar = true;
        break;
    default:
        break;
    }
    unsigned cells = 1 + in.pick(6);
    for (unsigned c = 0; c < cells; c++) {
        if (c) items.push_back(bar_run(1));
        // Indentation is spaces only: a tab would make an indented line.
        std::string before = c || leading_bar ? blanks(in) : std::string(in.pick(4), ' ');
        std::string after = blanks(in);
        items.push_back(blank_run(before));
        std::string m = marks[in.pick(18)];
        items.push_back(text_item(m, m));
        items.push_back(blank_run(after));
    }
    if (in.pick(2)) items.push_back(bar_run(1));
    if (in.pick(3) == 0) items.push_back(blank_run(blanks(in)));
    items = normalised(items);
    if (!starts_table_line(line_source(items))) items.insert(items.begin(), bar_run(1));
    return items;
}

struct Doc {
    std::string text, eol;
    std::string html;
    int newline_run = 2;
    bool first_line = true;
    bool spaced_end = false;
    int tables = 0;
    bool dl_open = false; // the last block was a definition list

    void pad(int n)
    {
        while (newline_run < n) {
            html += '\n';
            newline_run++;
        }
    }
    // Inside a block quote each line gets a marker, with or without a space,
    // or none (a lazy line), which the quote's re-parse strips.
    Bytes *quote = nullptr;
    bool quote_started = false;

    // Lines of a table nested in a definition, indented there.
    std::vector<std::string> *capture = nullptr;

    void line(const std::string &s)
    {
        if (capture) {
            capture->push_back(s);
            return;
        }
        if (quote) {
            unsigned how = quote->pick(quote_started && !s.empty() ? 3 : 2);
            // A marker and a space before three spaces would make four.
            if (how == 0 && s.compare(0, 3, "   ") == 0) how = 1;
            text += how == 0 ? "> " : how == 1 ? ">" : "";
            quote_started = true;
        }
        text += s + eol;
        first_line = false;
        absorbed_tail(s, &spaced_end);
    }
    // A single leading space is an indentation token only when the line end
    // before it can take it: at the start of the text, and after a line that
    // ends in a single space (that space and the line end are one token),
    // it is text.
    // In a quote the strip removes a leading space that is text.
    bool lone_space_is_text() const { return !quote && (first_line || spaced_end); }
    void close_dl()
    {
        if (!dl_open) return;
        pad(1);
        html += "</dl>\n";
        newline_run = 1;
        dl_open = false;
    }
};

std::string row_html(const std::vector<Cell> &cells, const std::string &letters, bool head)
{
    std::string out = "<tr>\n";
    size_t column = 0;
    for (size_t i = 0; i < cells.size(); i++) {
        const Cell &cell = cells[i];
        out += head ? "\t<th" : "\t<td";
        char letter = column < letters.size() ? letters[column] : 0;
        if (letter == 'c' || letter == 'C') out += " style=\"text-align:center;\"";
        if (letter == 'l' || letter == 'L') out += " style=\"text-align:left;\"";
        if (letter == 'r' || letter == 'R') out += " style=\"text-align:right;\"";
        if (cell.bars_after >= 2) out += " colspan=\"" + std::to_string(cell.bars_after) + "\"";
        out += ">" + cell.html + (head ? "</th>\n" : "</td>\n");
        column += cell.bars_after ? cell.bars_after : 1;
    }
    return out + "</tr>\n";
}

const char *column_element(char letter)
{
    switch (letter) {
    case 'l':
        return "<col style=\"text-align:left;\"/>\n";
    case 'r':
        return "<col style=\"text-align:right;\"/>\n";
    case 'c':
        return "<col style=\"text-align:center;\"/>\n";
    case 'L':
    case 'N':
        return "<col style=\"text-align:left;\" class=\"extended\"/>\n";
    case 'R':
        return "<col style=\"text-align:right;\" class=\"extended\"/>\n";
    case 'C':
        return "<col style=\"text-align:center;\" class=\"extended\"/>\n";
    default:
        return "<col />\n";
    }
}

void blank_lines(Doc &doc, unsigned n)
{
    for (unsigned i = 0; i < n; i++)
        doc.line("");
}

void paragraph(Bytes &in, Doc &doc)
{
    std::string text = "Para";
    for (unsigned w = in.pick(3); w > 0; w--)
        text += " " + word(in);
    doc.line(text);
    doc.close_dl();
    doc.pad(2);
    doc.html += "<p>" + text + "</p>";
    doc.newline_run = 0;
}

// A table and what may follow it: blank lines and a caption paragraph.
// Returns the number of blank lines written after it.
struct Table {
    std::vector<std::vector<Cell>> head, body;
    bool has_body = false;
    std::string letters; // one alignment letter per column
};

// A table nested in a definition has no leading blanks on its lines.
std::vector<Item> unindented(std::vector<Item> items, bool nested)
{
    if (nested && !items.empty() && items[0].kind == Item::blanks) items.erase(items.begin());
    return items;
}

// Writes the lines of a table: header rows, the separator row and at most
// one body (the grammar ends a table after its first section, so rows after
// a blank line start a new block).
Table table_lines(Bytes &in, Doc &doc, bool nested)
{
    Table t;
    unsigned head_rows = in.pick(4);
    for (unsigned r = 0; r < head_rows; r++) {
        std::vector<Item> row = unindented(content_row(in), nested);
        t.head.push_back(split_cells(row, doc.lone_space_is_text()));
        doc.line(line_source(row));
    }
    std::vector<Item> separator = unindented(marks_row(in, true), nested);
    std::string sep_source = line_source(separator);
    if (!separator_form(sep_source)) {
        separator = {bar_run(1), text_item("---", "---"), bar_run(1)};
        sep_source = line_source(separator);
    }
    // The alignment scanner reads each cell from its first byte on: after
    // the leading indentation and bars, then after each bar run.
    std::vector<Cell> cells = split_cells(separator, doc.lone_space_is_text());
    size_t at = 0;
    while (at < sep_source.size() && sep_source[at] == ' ')
        at++;
    if (at == 1 && doc.lone_space_is_text() && sep_source[at] != '|') at = 0;
    while (at < sep_source.size() && sep_source[at] == '|')
        at++;
    for (const Cell &cell : cells) {
        size_t end = sep_source.find('|', at);
        std::string text = sep_source.substr(at, end == std::string::npos ? end : end - at);
        t.letters += align_letter(align_code(text));
        if (end == std::string::npos) break;
        at = end + static_cast<size_t>(cell.bars_after);
    }
    doc.line(sep_source);

    t.has_body = in.pick(2);
    for (unsigned r = t.has_body ? 1 + in.pick(4) : 0; r > 0; r--) {
        std::vector<Item> row =
            unindented(in.pick(4) ? content_row(in) : marks_row(in, false), nested);
        t.body.push_back(split_cells(row, doc.lone_space_is_text()));
        doc.line(line_source(row));
    }
    return t;
}

// The table element; caption holds the id attribute and caption element.
void table_html(Doc &doc, const Table &t, const std::string &caption)
{
    doc.pad(2);
    doc.html += "<table" + (caption.empty() ? std::string(">\n") : caption);
    doc.html += "<colgroup>\n";
    for (char letter : t.letters)
        doc.html += column_element(letter);
    doc.html += "</colgroup>\n";
    doc.newline_run = 1;
    doc.pad(2);
    doc.html += "<thead>\n";
    for (const auto &row : t.head)
        doc.html += row_html(row, t.letters, true);
    doc.html += "</thead>\n";
    doc.newline_run = 1;
    if (t.has_body) {
        doc.pad(2);
        doc.html += "<tbody>\n";
        for (const auto &row : t.body)
            doc.html += row_html(row, t.letters, false);
        doc.html += "</tbody>";
        doc.newline_run = 0;
    }
    doc.pad(1);
    doc.html += "</table>";
    doc.newline_run = 0;
}

// A table and what may follow it: blank lines and a caption paragraph.
void table(Bytes &in, Doc &doc, bool last)
{
    doc.close_dl();
    int id = doc.tables++;
    bool quoted = in.pick(4) == 0;
    if (quoted) {
        doc.quote = &in;
        doc.quote_started = false;
        doc.pad(2);
        doc.html += "<blockquote>\n";
        doc.newline_run = 2;
    }
    Table t = table_lines(in, doc, false);

    // What follows: blank lines, then perhaps a caption paragraph.
    unsigned blanks = last ? in.pick(3) : 2 + in.pick(2);
    bool caption = in.pick(2);
    if (caption) blanks = in.pick(3);
    blank_lines(doc, blanks);
    std::string n = std::to_string(id);
    std::string cap_text = "Cap" + n + (in.pick(2) ? " " + word(in) : "");
    std::string cap_line = "[" + cap_text + "]", label_source = cap_line;
    // The paragraph is the caption when the bracket is all it holds, with at
    // most a second bracket after it (directly, after a space or on the next
    // line), which gives the id.
    bool captioning = true;
    switch (caption ? in.pick(5) : 0) {
    case 1:
        cap_line += "[L" + n + "]";
        label_source = "[L" + n + "]";
        break;
    case 2:
        cap_line += " [L" + n + "]";
        label_source = "[L" + n + "]";
        break;
    case 3:
        cap_line += " " + word(in);
        captioning = false;
        break;
    case 4:
        cap_line += doc.eol + "[L" + n + "]";
        label_source = "[L" + n + "]";
        break;
    default:
        break;
    }
    // It must also come right after the table: a blank line between them
    // belongs to the table only after a body.
    bool taken = caption && captioning && (blanks == 0 || (blanks == 1 && t.has_body));

    table_html(doc, t,
               taken ? " id=\"" + label_model::label(label_source) +
                           "\">\n<caption style=\"caption-side: bottom;\">" + cap_text +
                           "</caption>\n"
                     : "");

    if (caption) {
        doc.line(cap_line);
        if (!taken) {
            std::string written = cap_line;
            if (written.find(doc.eol) != std::string::npos)
                written.replace(written.find(doc.eol), doc.eol.size(), "\n");
            doc.pad(2);
            doc.html += "<p>" + written + "</p>";
            doc.newline_run = 0;
        }
    }
    if (quoted) {
        doc.quote = nullptr;
        doc.pad(1);
        doc.html += "</blockquote>";
        doc.newline_run = 0;
        // A blank line ends the quote; lines after it would continue it.
        if (!last || caption) doc.line("");
    }
    if (caption) blank_lines(doc, 2);
}

// A definition list: term lines, then definitions with their lines.
void definition_list(Bytes &in, Doc &doc)
{
    if (!doc.dl_open) {
        doc.pad(2);
        doc.html += "<dl>\n";
        doc.newline_run = 2;
        doc.dl_open = true;
    }
    unsigned terms = 1 + in.pick(3);
    for (unsigned t = 0; t < terms; t++) {
        std::string term = "T" + word(in);
        // A bar makes a table line, which ends a paragraph that it starts.
        if (t + 1 == terms && in.pick(4) == 0) term += " | " + word(in);
        doc.line(term);
        doc.pad(2);
        doc.html += "<dt>" + term + "</dt>\n";
        doc.newline_run = 2;
    }
    unsigned definitions = 1 + in.pick(3);
    for (unsigned d = 0; d < definitions; d++) {
        static const char *const gaps[] = {" ", "  ", "   ", "\t"};
        unsigned gap = in.pick(4);
        std::string first = "d" + word(in);
        doc.line(std::string(":") + gaps[gap] + first);
        unsigned continuations = in.pick(3), loose = in.pick(3);
        bool blank_after = in.pick(3) == 0;
        // A ":" line right before another is a definition of its own line,
        // whose clean-up drops the colon after the leading-indentation step:
        // only a tab then goes. Otherwise the definition is parsed again
        // without its colon, and any gap but a single space goes.
        bool bare = !continuations && !loose && !blank_after && d + 1 < definitions;
        std::string para = (gap == 0 || (bare && gap != 3) ? " " : "") + first;
        for (unsigned c = continuations; c > 0; c--) {
            std::string more = "c" + word(in);
            doc.line(more);
            para += "\n" + more;
        }
        // The blocks after the first paragraph: indented paragraphs or
        // tables, each after a blank line.
        std::vector<std::string> blocks;
        for (unsigned l = loose; l > 0; l--) {
            doc.line("");
            if (in.pick(3) == 0) {
                std::vector<std::string> lines;
                Doc nested;
                nested.capture = &lines;
                nested.first_line = false;
                nested.newline_run = 0;
                Table t = table_lines(in, nested, true);
                for (const std::string &row : lines)
                    doc.line((in.pick(2) ? "    " : "\t") + row);
                table_html(nested, t, "");
                blocks.push_back(nested.html);
                continue;
            }
            std::string p;
            for (unsigned k = 1 + in.pick(2); k > 0; k--) {
                std::string w = "i" + word(in);
                doc.line((in.pick(2) ? "    " : "\t") + w);
                p += (p.empty() ? "" : "\n") + w;
            }
            blocks.push_back("\n\n<p>" + p + "</p>");
        }
        if (blank_after) doc.line("");
        doc.pad(2);
        doc.html += "<dd>";
        if (blocks.empty()) {
            doc.html += para;
        } else {
            doc.html += "<p>" + para + "</p>";
            for (const std::string &b : blocks)
                doc.html += b;
        }
        doc.html += "</dd>";
        doc.newline_run = 0;
    }
}

// Definitions with no term before them: one paragraph of their lines, which
// keeps each line's colon and the blanks after it as written. The blank line
// the last definition takes stays inside the paragraph, so its line end is
// written.
void orphan_definitions(Bytes &in, Doc &doc)
{
    static const char *const gaps[] = {" ", "  ", "   ", "\t"};
    doc.close_dl();
    doc.pad(2);
    doc.html += "<p>";
    unsigned definitions = 1 + in.pick(2);
    for (unsigned d = 0; d < definitions; d++) {
        unsigned gap = in.pick(4);
        std::string first = "o" + word(in);
        doc.line(std::string(":") + gaps[gap] + first);
        unsigned continuations = in.pick(2);
        doc.html += std::string(":") + gaps[gap] + first + "\n";
        for (unsigned c = continuations; c > 0; c--) {
            std::string more = "c" + word(in);
            doc.line(more);
            doc.html += more + "\n";
        }
    }
    doc.html += "</p>";
    doc.newline_run = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in{data, size};
    Doc doc;
    static const char *const eols[] = {"\n", "\r\n", "\r"};
    unsigned flags = in.pick(256);
    doc.eol = eols[flags % 3];
    unsigned long extensions =
        EXT_SNIPPET | ((flags & 4) ? EXT_NOTES : 0) | ((flags & 8) ? EXT_NO_LABELS : 0);
    unsigned blocks = 1 + in.pick(6);
    bool after_list = false;
    for (unsigned b = 0; b < blocks; b++) {
        bool last = b + 1 == blocks;
        unsigned kind = in.pick(4);
        // A ":" line after the blank lines of a definition (in a list or
        // not) continues its definitions.
        if (kind == 3 && after_list) kind = 2;
        after_list = kind == 1 || kind == 3;
        switch (kind) {
        case 0:
            table(in, doc, last);
            break;
        case 1:
            definition_list(in, doc);
            if (!last) blank_lines(doc, 1 + in.pick(2));
            break;
        case 3:
            orphan_definitions(in, doc);
            if (!last) blank_lines(doc, 1 + in.pick(2));
            break;
        default:
            paragraph(in, doc);
            if (!last) blank_lines(doc, 1 + in.pick(2));
            break;
        }
    }
    doc.close_dl();

    char *converted = cvl_text_convert(doc.text.c_str(), extensions, OUT_HTML, 0);
    if (!converted) return 0;
    std::string html(converted);
    free(converted);
    if (getenv("TD_SHOW")) {
        fprintf(stderr, "--- text\n%s\n--- expected\n%s\n--- got\n%s\n---\n", doc.text.c_str(),
                doc.html.c_str(), html.c_str());
    }
    // The export adds one line feed after the body.
    if (html != doc.html + "\n") __builtin_trap();
    return 0;
}
