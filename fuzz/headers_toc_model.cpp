// Builds documents of ATX and setext headers (levels, closing hashes, manual
// labels, repeated titles, some in block quotes or opening list items, some
// of a bracket alone, which is their title and no label) whose titles hold every
// kind of inline piece: punctuation, emphasis, links and images by
// reference and inline (two-byte openers too), code spans and raw tails,
// math, super- and subscripts, CriticMarkup, raw HTML, entities, escapes,
// smart typography and inline footnotes and citations; short paragraphs,
// links to headers by their labels and table-of-contents marks of each
// form, one listing everything first and one last, so each header is
// written at least three times; with notes on, footnotes that nothing
// refers to, each holding a header that is written nowhere. Under an
// optional base or HTML header level from metadata it checks the whole HTML
// body against a model: each header's element level and id (manual, random
// or from its text, none without labels) and its text, each table of
// contents with its entries, links (none without labels), nesting and the
// levels it keeps, a header in a note left out, and each link to a header,
// which names the id the header carries; every writing of a title gives the
// same text, and a note in a title is one note however often the title is
// written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "markup/engine.h"
#include "markup/export.h"
#include "markup/extensions.h"
#include "markup/random.h"

#include "fuzz/input_bytes.hpp"
#include "label_model.hpp"

namespace
{

using fuzz_support::Bytes;

// A title piece as written and as the writer shows it; with smart
// typography or CriticMarkup on it may show otherwise (none: the same).
struct Piece {
    const char *source, *html, *smart = nullptr, *critic = nullptr;
};

struct Switches {
    bool notes, smart, critic;
};

const char *as_shown(const Piece &p, const Switches &on)
{
    if (on.smart && p.smart) return p.smart;
    if (on.critic && p.critic) return p.critic;
    return p.html;
}

// Safe to start a line: none of these opens a list, quote or other block.
const Piece first_pieces[] = {
    {"Alpha", "Alpha"},
    {"beta", "beta"},
    {"\xC3\x9C"
     "ber",
     "\xC3\x9C"
     "ber"},
    {"2.1", "2.1"},
    {"x_y", "x_y"},
    {"*em*", "<em>em</em>"},
    {"`a b`", "<code>a b</code>"},
    {"D\xC3\xA9j\xC3\xA0", "D\xC3\xA9j\xC3\xA0"},
};

const Piece later_pieces[] = {
    {"&", "&amp;"},
    {"<", "&lt;"},
    {"\"q\"", "&quot;q&quot;", "&#8220;q&#8221;"},
    {"it's", "it's", "it&#8217;s"},
    {"!?", "!?"},
    {"a-b", "a-b"},
    {"**st**", "<strong>st</strong>"},
    {"_u_", "<em>u</em>"},
    {"`c<d`", "<code>c&lt;d</code>"},
    {"(p)", "(p)"},
};

// Every other inline piece; a plain word follows each, so that no bracket
// ends the title and reads as a manual label. The definitions of "r" and "s"
// (with attributes) end the document; no other bracket names a header, whose
// labels are link targets.
const Piece rich_pieces[] = {
    {"[ln](http://e.x/a \"T\")", "<a href=\"http://e.x/a\" title=\"T\">ln</a>"},
    {"[*em* ln](http://e.x/e)", "<a href=\"http://e.x/e\"><em>em</em> ln</a>"},
    {"[ln][r]", "<a href=\"http://e.x/r\">ln</a>"},
    {"[r][]", "<a href=\"http://e.x/r\">r</a>"},
    {"[r]", "<a href=\"http://e.x/r\">r</a>"},
    {"![im](i.png)", "<img src=\"i.png\" alt=\"im\" />"},
    {"![im][r]", "<img src=\"http://e.x/r\" alt=\"im\" id=\"r\" />"},
    {"[ln][s]", "<a href=\"http://e.x/s\" width=\"40px\" height=\"2em\">ln</a>"},
    {"![im][s]",
     "<img src=\"http://e.x/s\" alt=\"im\" id=\"s\" width=\"40\" style=\"height:2em;\" />"},
    {"[%zv]", "[%zv]"},
    {"[>zq]", "[>zq]"},
    {"[?zg]", "[?zg]"},
    {"`co de`", "<code>co de</code>"},
    {"` sp `", "<code>sp</code>"},
    {"`r<`{=html}", "r<"},
    {"`&amp;`", "<code>&amp;amp;</code>"},
    {"$x^2$", "<span class=\"math\">\\(x^2\\)</span>"},
    {"\\\\(y\\\\)", "<span class=\"math\">\\(y\\)</span>"},
    {"x^2^", "x<sup>2</sup>"},
    {"H~2~O", "H<sub>2</sub>O"},
    {"^up", "<sup>up</sup>"},
    {"{++add++}", "{++add++}", nullptr, "<ins>add</ins>"},
    {"{--del--}", "{--del--}", nullptr, "<del>del</del>"},
    {"{~~a~>b~~}", "{~~a~&gt;b~~}", nullptr, "<del>a</del><ins>b</ins>"},
    {"{>>com<<}", "{&gt;&gt;com&lt;&lt;}", nullptr, "<span class=\"critic comment\">com</span>"},
    {"{==hi==}", "{==hi==}", nullptr, "<mark>hi</mark>"},
    {"<b>x</b>", "<b>x</b>"},
    {"<!-- c -->", "<!-- c -->"},
    {"<http://e.x/z>", "<a href=\"http://e.x/z\">http://e.x/z</a>"},
    {"&copy;", "&copy;"},
    {"&#169;", "&#169;"},
    {"&amp;", "&amp;"},
    {"\\*", "*"},
    {"\\<", "&lt;"},
    {"\\ ", "&nbsp;"},
    {"x--y", "x--y", "x&#8211;y"},
    {"x---y", "x---y", "x&#8212;y"},
    {"x...", "x...", "x&#8230;"},
    {"'s'", "'s'", "&#8216;s&#8217;"},
};

// Without notes the two-byte openers open links too, their second character
// part of the link text (written as the source byte it is).
const Piece opener_links[] = {
    {"[#c](http://e.x/c)", "<a href=\"http://e.x/c\">#c</a>"},
    {"[^f][r]", "<a href=\"http://e.x/r\">^f</a>"},
    {"[>a](http://e.x/a)", "<a href=\"http://e.x/a\">>a</a>"},
    {"[?g][r]", "<a href=\"http://e.x/r\">?g</a>"},
    {"[#c][r]", "<a href=\"http://e.x/r\">#c</a>"},
    {"[^*e*](http://e.x/f)", "<a href=\"http://e.x/f\">^<em>e</em></a>"},
    {"[?` c `][r]", "<a href=\"http://e.x/r\">?<code>c</code></a>"},
};

// With notes on, a title may hold an inline footnote or citation (one with a
// locator too) or a defined abbreviation; its reference depends on the order
// of writing and is filled in where its mark (the kind's index plus one, the
// located citation 3, the abbreviation 4) stands.
const Piece note_pieces[] = {
    {"[^in note]", "\x01"}, {"[#Key]", "\x02"}, {"[p. 2][#Key]", "\x03"}, {"[>ABR]", "\x04"}};
const char located_mark = '\x03', locator[] = "p. 2, ", abbreviation_mark = '\x04';
const char abbreviation_definition[] = "[>ABR]: Long & form",
           abbreviation[] = "<abbr title=\"Long &amp; form\">ABR</abbr>";

struct NoteKind {
    const char *prefix, *title, *css, *list, *text, *number_open, *number_close;
};

const NoteKind note_kinds[] = {
    {"fn", "see footnote", "footnote", "footnotes", "in note", "<sup>", "</sup>"},
    {"cn", "see citation", "citation", "citations", "Key", "(", ")"},
};

const char *const manual_labels[] = {"Lab el",
                                     "x",
                                     ("\xC3\x9C"
                                      "ber"),
                                     "a.b",
                                     "2",
                                     "One!"};

// The text of a header that is a bracket alone; no other title or label
// has its label. Where its title is shown stands the mark.
const char *const solo_titles[] = {"Solo", "Our Page"};
const char solo_mark = '\x05';

struct Header {
    int level; // 1-6
    bool atx;
    bool manual;     // ends in a manual label
    std::string id;  // label from the manual label or the whole text
    std::string alt; // a second acceptable id (a setext underline's "-" kept), or ""
    std::string toc; // the header's children as the table of contents writes them
    // The same without ids, where a manual label stays a bracket.
    std::string toc_unlabelled;
    std::string body;
    std::string html;          // the title alone
    std::string written_label; // the manual label as text, when nothing retyped it
    std::string solo;          // the text of the bracket that is the whole title, or ""
    bool quoted;
    const char *list = nullptr; // "ul" or "ol" around the item the header opens
};

struct Toc {
    int low, high;
};

struct Block {
    int kind; // 0 header, 1 table of contents, 2 paragraph, 3 reference to a header
    size_t index;
};

std::string title(Bytes &in, std::string &html, const Switches &on)
{
    const Piece &first = first_pieces[in.pick(std::size(first_pieces))];
    std::string text = first.source;
    html = first.html;
    // A title may start with an inline piece too, unless it starts with "<"
    // and so an HTML block; the plain word follows it.
    const Piece &lead = rich_pieces[in.pick(std::size(rich_pieces))];
    if (in.pick(4) == 0 && lead.source[0] != '<') {
        text = std::string(lead.source) + " " + text;
        html = as_shown(lead, on) + (" " + html);
    }
    for (unsigned n = in.pick(5); n > 0; n--) {
        unsigned kind = in.pick(8);
        const Piece &p = on.notes && kind == 0    ? note_pieces[in.pick(std::size(note_pieces))]
                         : kind <= 1              ? first_pieces[in.pick(std::size(first_pieces))]
                         : kind <= 3              ? later_pieces[in.pick(std::size(later_pieces))]
                         : !on.notes && kind == 7 ? opener_links[in.pick(std::size(opener_links))]
                                                  : rich_pieces[in.pick(std::size(rich_pieces))];
        // The last piece may end the title when it cannot read as a
        // manual label or lose a space.
        std::string source = p.source;
        bool tail =
            kind >= 4 && (n > 1 || source.back() == ']' || source.back() == ' ' || in.pick(2));
        text += " " + source + (tail ? " w" : "");
        html += std::string(" ") + as_shown(p, on) + (tail ? " w" : "");
    }
    return text;
}

// A header's lines as the first block of a list item of its own: a list of
// the kind of one just before it would take it in, so it takes the other.
std::string list_item(Bytes &in, Header &h, const std::string &line, const char *list_before)
{
    static const char *const bullets[] = {"- ", "* ", "+ "}, *const enumerators[] = {"1. ", "12. "};
    // A later line continues the item indented by one level; one to three
    // spaces before a tab reach the tab's stop.
    static const char *const levels[] = {"\t", "    ", " \t", "  \t", "   \t"};
    static const char *const kinds[] = {"ul", "ol"};
    h.list = kinds[in.pick(2)];
    if (list_before == h.list) h.list = h.list == kinds[0] ? kinds[1] : kinds[0];
    std::string item =
        h.list == kinds[0] ? bullets[in.pick(std::size(bullets))] : enumerators[in.pick(2)];
    for (size_t from = 0;;) {
        size_t end = line.find('\n', from);
        item += line.substr(from, end - from);
        if (end == std::string::npos) return item;
        item += std::string("\n") + levels[in.pick(std::size(levels))];
        from = end + 1;
    }
}

std::string header_block(Bytes &in, Header &h, const Switches &on, const char *list_before)
{
    std::string html;
    std::string text = title(in, html, on);
    if (in.pick(6) == 0) {
        h.solo = solo_titles[in.pick(std::size(solo_titles))];
        text = "[" + h.solo + "]";
        html = std::string(1, solo_mark);
    }
    h.atx = in.pick(3) != 0;
    h.manual = h.solo.empty() && in.pick(3) == 0;
    std::string manual;
    if (h.manual)
        manual = std::string(" [") + manual_labels[in.pick(std::size(manual_labels))] + "]";
    std::string line;
    h.html = html;
    if (h.atx) {
        h.level = 1 + static_cast<int>(in.pick(6));
        bool closing = in.pick(2);
        line = std::string(static_cast<size_t>(h.level), '#') + " " + text + manual;
        if (closing) line += " " + std::string(1 + in.pick(3), '#');
        // Spaces before the label and before closing hashes stay in the
        // children; the header element trims them, its entry does not.
        h.toc = html + (h.manual ? " " : "") + (closing ? " " : "");
        h.toc_unlabelled = html + manual + (closing ? " " : "");
        h.body = html;
        h.id = label_model::label(line);
    } else {
        h.level = 1 + static_cast<int>(in.pick(2));
        // A level 2 underline may count towards the label, which would
        // leave what the bracket names unsure.
        if (!h.solo.empty()) h.level = 1;
        std::string underline(3 + in.pick(3), h.level == 1 ? '=' : '-');
        line = text + manual + "\n" + underline;
        h.toc = h.body = html + (h.manual ? " " : "");
        h.toc_unlabelled = html + manual;
        h.id = label_model::label(text + manual);
        if (h.level == 2) h.alt = label_model::label(text + manual + underline);
    }
    // A header in a block quote or a list item is listed too; an item's
    // marker is no part of its id.
    const unsigned container = in.pick(8);
    h.quoted = container < 2;
    if (container == 2) line = list_item(in, h, line, list_before);
    if (h.quoted) {
        std::string quoted;
        for (size_t from = 0;;) {
            size_t end = line.find('\n', from);
            quoted += "> " + line.substr(from, end - from);
            if (end == std::string::npos) break;
            quoted += "\n";
            from = end + 1;
        }
        line = quoted;
    }
    if (h.manual) {
        h.written_label = manual;
        h.id = label_model::label(manual);
        h.alt.clear();
    }
    return line + "\n";
}

std::string toc_block(Bytes &in, Toc &toc)
{
    unsigned form = in.pick(3);
    int n = static_cast<int>(in.pick(10)), m = static_cast<int>(in.pick(10));
    if (form == 0) {
        toc = {1, 6};
        return "{{TOC}}\n";
    }
    if (form == 1) {
        toc = {n, n};
        return "{{TOC:" + std::to_string(n) + "}}\n";
    }
    toc = {n, m};
    return "{{TOC:" + std::to_string(n) + "-" + std::to_string(m) + "}}\n";
}

// The header a reference by the label of header "named" reaches: the first
// header of that label, as links are entered in document order and the
// first one takes a key. A setext header of level 2 may count its underline
// in its label or not, so a label one of them may carry is not asked for
// (none is returned).
std::optional<size_t> referenced_header(const std::vector<Header> &headers, size_t named)
{
    const std::string &key = headers[named].id;
    for (const Header &h : headers)
        if (!h.alt.empty() && (h.id == key || h.alt == key)) return std::nullopt;
    size_t first = 0;
    while (headers[first].id != key)
        first++;
    return first;
}

struct Model {
    std::vector<Header> headers;
    std::vector<std::string> links; // the id each header's entry links to
    // For each header in an unused footnote, the count of headers before it.
    std::vector<size_t> noted_at;
    // With ids a manual label is found before the export and writes
    // nothing; without them it is written as the bracket it is, in the
    // header and in its entries alike.
    bool labels = true;
    // Inline notes by kind, header and place, numbered at their first
    // writing; one note each however often its header's text is written.
    std::vector<std::pair<size_t, size_t>> notes[std::size(note_kinds)];
    // The notes whose reference has its anchor: the first writing outside a
    // table of contents gives it.
    std::set<std::pair<size_t, size_t>> anchored[std::size(note_kinds)];
    bool abbreviation_used = false;

    // A bracket alone links to the first header of its label, itself or one
    // before it; without ids it is written as it stands.
    std::string solo_bracket(size_t header) const
    {
        const std::string &text = headers[header].solo;
        if (!labels) return "[" + text + "]";
        return "<a href=\"#" + links[*referenced_header(headers, header)] + "\">" + text + "</a>";
    }

    std::string with_notes(const std::string &html, size_t header, bool entry = false)
    {
        std::string out;
        size_t place = 0;
        for (char c : html) {
            if (c == solo_mark) {
                out += solo_bracket(header);
                continue;
            }
            // An abbreviation is written out in full at its first writing.
            if (c == abbreviation_mark) {
                if (!abbreviation_used)
                    out += std::string("Long &amp; form (") + abbreviation + ")";
                else
                    out += abbreviation;
                abbreviation_used = true;
                continue;
            }
            bool located = c == located_mark;
            size_t kind = located ? 1 : static_cast<size_t>(c) - 1;
            if (kind >= std::size(note_kinds)) {
                out += c;
                continue;
            }
            const NoteKind &k = note_kinds[kind];
            std::vector<std::pair<size_t, size_t>> &used = notes[kind];
            std::pair<size_t, size_t> key{header, place++};
            size_t number = 0;
            while (number < used.size() && used[number] != key)
                number++;
            if (number == used.size()) used.push_back(key);
            bool anchor = !entry && anchored[kind].insert(key).second;
            std::string n = std::to_string(number + 1);
            out += std::string("<a href=\"#") + k.prefix + ":" + n + "\"" +
                   (anchor ? std::string(" id=\"") + k.prefix + "ref:" + n + "\"" : "") +
                   " title=\"" + k.title + "\" class=\"" + k.css + "\">" + k.number_open +
                   (located ? locator : "") + n + k.number_close + "</a>";
        }
        return out;
    }
};

// An entry writes its header's text again: nothing in it takes an id, and
// inside the entry's own link the links are their text alone.
std::string as_entry(const std::string &html, bool linked)
{
    static const std::regex image_id("(<img [^>]*?) id=\"[^\"]*\""), link_tag("<a [^>]*>|</a>");
    std::string out = std::regex_replace(html, image_id, "$1");
    return linked ? std::regex_replace(out, link_tag, "") : out;
}

// The table of contents' list: headers outside the range are passed over, a
// deeper header opens a nested list under the one before it, and a header
// above the list's level ends the list.
void toc_list(Model &m, std::string &out, size_t &index, int list_level, int low, int high)
{
    out += "\n<ul>\n";
    while (index < m.headers.size()) {
        const Header &h = m.headers[index];
        if (h.level < low || h.level > high) {
            index++;
            continue;
        }
        if (h.level < list_level) {
            index--;
            break;
        }
        std::string entry =
            as_entry(m.with_notes(m.labels ? h.toc : h.toc_unlabelled, index, true), m.labels);
        out +=
            m.labels ? "<li><a href=\"#" + m.links[index] + "\">" + entry + "</a>" : "<li>" + entry;
        if (index + 1 < m.headers.size() && m.headers[index + 1].level > h.level) {
            index++;
            toc_list(m, out, index, h.level + 1, low, high);
        }
        out += "</li>\n";
        index++;
    }
    out += "</ul>\n";
}

// Replaces every whole attribute value "from" (after the given prefix) by "to".
void respell(std::string &html, const std::string &prefix, const std::string &from,
             const std::string &to)
{
    std::string old_value = prefix + from + "\"", new_value = prefix + to + "\"";
    for (size_t at = html.find(old_value); at != std::string::npos;
         at = html.find(old_value, at + new_value.size()))
        html.replace(at, old_value.size(), new_value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in{data, size};
    static const unsigned long extension_choices[] = {0, EXT_NO_LABELS, EXT_RANDOM_LABELS,
                                                      EXT_NO_LABELS | EXT_RANDOM_LABELS};
    unsigned long extensions = extension_choices[in.pick(4)];
    Switches on{};
    on.notes = in.pick(2);
    on.smart = in.pick(2);
    on.critic = in.pick(2);
    if (on.notes) extensions |= EXT_NOTES;
    if (on.smart) extensions |= EXT_SMART;
    if (on.critic) extensions |= EXT_CRITIC;

    // Metadata: the first base level wins over later ones; the HTML level
    // wins over any base level.
    std::string text;
    int base = 1;
    unsigned meta = in.pick(7);
    int a = 1 + static_cast<int>(in.pick(6)), b = 1 + static_cast<int>(in.pick(6));
    if (meta == 1) text = "Base Header Level: " + std::to_string(a) + "\n", base = a;
    if (meta == 2) text = "HTML Header Level: " + std::to_string(a) + "\n", base = a;
    if (meta == 3)
        text = "Base Header Level: " + std::to_string(a) +
               "\nHTML Header Level: " + std::to_string(b) + "\n",
        base = b;
    if (meta == 4)
        text = "Base Header Level: " + std::to_string(a) +
               "\nBase Header Level: " + std::to_string(b) + "\n",
        base = a;
    // The LaTeX level leaves HTML alone; the XHTML level is the HTML one.
    if (meta == 5) text = "LaTeX Header Level: " + std::to_string(a) + "\n";
    if (meta == 6) text = "XHTML Header Level: " + std::to_string(a) + "\n", base = a;

    Model m;
    m.labels = !(extensions & EXT_NO_LABELS);
    std::vector<Block> blocks;
    std::vector<Toc> tocs;
    static const Piece paragraphs[] = {{"Some text.", "Some text."},
                                       {"More & less", "More &amp; less"},
                                       {"Plain words", "Plain words"}};
    std::vector<std::string> paragraph_texts;
    // A full table of contents first and last writes each title before and
    // after its header.
    auto full_toc = [&](const char *mark) {
        if (!text.empty()) text += "\n";
        text += mark;
        tocs.push_back({1, 6});
        blocks.push_back({1, tocs.size() - 1});
    };
    full_toc("{{TOC}}\n");
    for (unsigned count = 0; in.more() && count < 24; count++) {
        text += "\n";
        unsigned kind = in.pick(5);
        if (kind <= 2) {
            const Block &before = blocks.back();
            const char *list_before = before.kind == 0 ? m.headers[before.index].list : nullptr;
            m.headers.emplace_back();
            text += header_block(in, m.headers.back(), on, list_before);
            blocks.push_back({0, m.headers.size() - 1});
        } else if (kind == 3) {
            tocs.emplace_back();
            text += toc_block(in, tocs.back());
            blocks.push_back({1, tocs.size() - 1});
        } else if (on.notes && in.pick(4) == 0) {
            // A footnote of its own name that nothing refers to: its header
            // is written nowhere, but it is counted among the headers.
            text += "[^d" + std::to_string(count) + "]: Defined.\n\n    " +
                    std::string(1 + in.pick(6), '#') + " Noted\n";
            m.noted_at.push_back(m.headers.size());
        } else {
            const Piece &p = paragraphs[in.pick(std::size(paragraphs))];
            text += std::string(p.source) + "\n";
            paragraph_texts.push_back(p.html);
            blocks.push_back({2, paragraph_texts.size() - 1});
        }
    }
    // A paragraph may link to a header by its label, with a text of its own;
    // without ids there is no header link to reach.
    std::vector<size_t> referenced;
    for (unsigned n = in.pick(3); n > 0 && m.labels && !m.headers.empty(); n--) {
        size_t named = in.pick(static_cast<unsigned>(m.headers.size()));
        std::optional<size_t> reached = referenced_header(m.headers, named);
        if (!reached) continue;
        text += "\nSee [go][" + m.headers[named].id + "].\n";
        referenced.push_back(*reached);
        blocks.push_back({3, referenced.size() - 1});
    }
    full_toc("{{TOC:1-6}}\n");
    // Definitions write nothing.
    text += "\n[r]: http://e.x/r\n\n[s]: http://e.x/s width=40px height=2em\n";
    if (on.notes) text += std::string("\n") + abbreviation_definition + "\n";

    DString *source = d_string_new(text.c_str());
    cvl_engine *engine = cvl_engine_from_dstring(source, extensions);
    if (!engine) {
        d_string_free(source, true);
        return 0;
    }
    cvl_engine_parse_all(engine);
    DString *out = d_string_new(nullptr);
    cvl_export_tree(out, engine, OUT_HTML);
    std::string html(out->text, out->length);
    unsigned seed = engine->label_seed;
    d_string_free(out, true);
    cvl_engine_destroy(engine, true);
    while (!html.empty() && html.back() == '\n')
        html.pop_back();

    // Random labels draw from the seed plus the count of headers before
    // that drew one, and again from further seeds while an earlier count
    // holds the value (a header in a note draws one too); the table of
    // contents numbers them the same way.
    std::vector<int> ids;
    std::set<int> taken;
    const auto random_label = [&](unsigned index) {
        const auto draw = [](unsigned s) { return cvl_rand_reseed_draw(s) % 32000 + 1; };
        while (ids.size() <= index) {
            const unsigned s = seed + static_cast<unsigned>(ids.size());
            int id = draw(s);
            for (unsigned n = 1; n < 64 && taken.count(id); n++)
                id = draw(s + n * 1000003u);
            ids.push_back(id);
            taken.insert(id);
        }
        return ids[index];
    };
    unsigned drawn = 0;
    size_t noted = 0;
    for (size_t i = 0; i < m.headers.size(); i++) {
        for (; noted < m.noted_at.size() && m.noted_at[noted] == i; noted++)
            drawn++;
        Header &h = m.headers[i];
        std::string link = h.id;
        if ((extensions & EXT_RANDOM_LABELS) && !h.manual) {
            link = std::to_string(random_label(drawn++));
            h.alt.clear();
        }
        m.links.push_back(link);
    }

    // A setext underline of "-" may or may not count towards the label:
    // either spelling is taken as the model's.
    for (const Header &h : m.headers)
        if (!h.alt.empty() && h.alt != h.id) {
            respell(html, "id=\"", h.alt, h.id);
            respell(html, "href=\"#", h.alt, h.id);
        }

    std::string expected;
    for (const Block &block : blocks) {
        if (!expected.empty()) expected += "\n\n";
        if (block.kind == 0) {
            const Header &h = m.headers[block.index];
            std::string level = std::to_string(h.level + base - 1);
            if (h.quoted) expected += "<blockquote>\n";
            if (h.list) expected += std::string("<") + h.list + ">\n<li>";
            expected += "<h" + level;
            if (m.labels) expected += " id=\"" + m.links[block.index] + "\"";
            std::string shown = m.labels ? h.body : h.html + h.written_label;
            std::string element = ">" + m.with_notes(shown, block.index) + "</h" + level + ">";
            if (h.quoted) element += "\n</blockquote>";
            if (h.list) element += std::string("</li>\n</") + h.list + ">";
            expected += element;
        } else if (block.kind == 1) {
            expected += "<div class=\"TOC\">\n";
            size_t index = 0;
            toc_list(m, expected, index, 0, tocs[block.index].low, tocs[block.index].high);
            expected += "</div>";
        } else if (block.kind == 2) {
            expected += "<p>" + paragraph_texts[block.index] + "</p>";
        } else {
            expected += "<p>See <a href=\"#" + m.links[referenced[block.index]] + "\">go</a>.</p>";
        }
    }
    for (size_t kind = 0; kind < std::size(note_kinds); kind++) {
        const NoteKind &k = note_kinds[kind];
        if (m.notes[kind].empty()) continue;
        expected += std::string("\n\n<div class=\"") + k.list + "\">\n<hr />\n<ol>\n\n";
        for (size_t i = 1; i <= m.notes[kind].size(); i++) {
            std::string n = std::to_string(i);
            expected += std::string("<li id=\"") + k.prefix + ":" + n + "\">\n<p>" + k.text +
                        " <a href=\"#" + k.prefix + "ref:" + n + "\" title=\"return to body\" " +
                        "class=\"reverse" + k.css + "\">&#160;&#8617;</a></p>\n</li>\n\n";
        }
        expected += "</ol>\n</div>";
    }
    if (html != expected) {
        fprintf(stderr, "text:\n%s\nexpected:\n%s\nactual:\n%s\n", text.c_str(), expected.c_str(),
                html.c_str());
        __builtin_trap();
    }
    return 0;
}
