// Link definitions, note definitions and the references that use them,
// against a plain model of how a definition line is read. The first byte
// picks plain Markdown (compatibility) and the note syntax; the rest build
// blocks: a definition at the top level, or one to three definition lines
// in a block quote, in one list item (its later lines indented) or in one
// list item each. A line has lead blanks, a label varying in case and
// spacing (with "^", "#", "?" or ">" first: a link label without the note
// syntax; with it a footnote, citation, glossary entry or abbreviation of
// a label of its own, whose text follows the colon), a colon or none, a
// destination plain, in angle brackets or parentheses or missing, a title
// in one of the three quote forms on the same line or the next, attribute
// lists, trailing text and continuation lines; then paragraphs of
// references in every form: "[label]", "[label][]", "[text][label]" and
// the same three as images, and one paragraph that uses every note once.
// The model decides which lines are definitions, which make a link (the
// first one entered under a key wins it) and with what destination, title
// and attributes, and writes each paragraph's exact HTML: hrefs and srcs,
// titles, attributes and image sizes, ids, alt texts, link texts, figures,
// unresolved references as text, note numbers in order of first use and
// abbreviation expansions; and the note lists with each note's text. The
// definitions write nothing, an item or quote of them is empty; a line
// that is no definition becomes a paragraph whose text is not checked, and
// so does the text a link definition's block goes on with: the lines after
// the one its reading stopped on, or what follows a title on the next line
// when nothing was read after it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "markup/engine.h"

#include "fuzz/html_escape_model.hpp"
#include "fuzz/html_render.hpp"
#include "fuzz/input_bytes.hpp"
#include "fuzz/label_model.hpp"
#include "fuzz/link_scanners_model.hpp"

namespace
{

using fuzz_support::escaped;
using label_model::cleaned;
using label_model::label;
using namespace link_scanners;

using fuzz_support::Bytes;

template <size_t N> const char *pick(Bytes &in, const char *const (&choices)[N])
{
    return choices[in.pick(N)];
}

const char *pick(Bytes &in, std::initializer_list<const char *> choices)
{
    return choices.begin()[in.pick(static_cast<unsigned>(choices.size()))];
}

// A label's words vary in case and spacing so that keys collide; a lone
// space may stand at either end.
std::string link_label(Bytes &in)
{
    std::string out = in.pick(6) ? "" : " ";
    unsigned count = 1 + in.pick(2);
    for (unsigned w = 0; w < count; w++) {
        if (w) out += pick(in, {" ", "  ", "\t", "-", ".", ":", ""});
        out += pick(in, {"foo", "Foo", "FOO", "bar", "BAR",
                         "\xc3\xbc"
                         "ber",
                         "\xc3\x9c"
                         "ber"});
    }
    if (!in.pick(6)) out += " ";
    return out;
}

// Plain text as written: a run of two spaces is one space; the opener
// "[>" (not the "[" of "![" before a ">") writes itself as it stands.
std::string text_html(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s.compare(i, 2, "[>") == 0 && (i == 0 || s[i - 1] != '!')) {
            out += s.substr(i++, 2);
            continue;
        }
        fuzz_support::append_escaped(out, s[i]);
        if (s[i] == ' ')
            while (i + 1 < s.size() && s[i + 1] == ' ')
                i++;
    }
    return out;
}

struct Link {
    std::string url, title, attributes, id;
};

// A footnote, citation, glossary entry or abbreviation; exact when its text
// is known (no line joined it).
struct Note {
    char kind;
    std::string term, content;
    bool exact;
};

struct Model {
    bool compatibility = false, notes = false;
    std::vector<Link> links;
    std::vector<Note> note_records;
    // A note line that is no definition is a reference, which may become a
    // note of its own and shift the numbers.
    bool stray_note = false;
    std::map<std::string, size_t> keys; // the first link entered wins a key

    void enter(const std::string &key, size_t link)
    {
        if (!key.empty()) keys.emplace(key, link);
    }

    const Link *lookup(const std::string &key) const
    {
        auto it = keys.find(cleaned(key, true));
        if (it == keys.end()) it = keys.find(label(key));
        return it == keys.end() ? nullptr : &links[it->second];
    }
};

bool line_end_at(const std::string &s, size_t p)
{
    return p >= s.size() || s[p] == '\n' || s[p] == '\r';
}

size_t blanks_at(const std::string &s, size_t p)
{
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t'))
        p++;
    return p;
}

// The strict definition form of plain Markdown, for the bytes after "]:":
// a destination (on this line or the next), then an optional title, then
// blanks up to the line end.
bool strict_rest(const std::string &s, size_t p)
{
    p = blanks_at(s, p);
    if (line_end_at(s, p) && p < s.size()) p = blanks_at(s, p + 1);
    size_t run = visible_run(s.c_str() + p);
    for (size_t n = 1; n <= run; n++) {
        size_t q = blanks_at(s, p + n);
        if (line_end_at(s, q)) return true;
        if (size_t t = title(s.c_str() + q))
            if (line_end_at(s, blanks_at(s, q + t))) return true;
    }
    return false;
}

// The closing quote of a quote pair that opens at p on its line, or 0.
// Quotes in a definition get no open/close decisions: the next quote of
// the same kind closes, an apostrophe inside a word too.
size_t quote_pair_end(const std::string &s, size_t p)
{
    if (p >= s.size() || (s[p] != '"' && s[p] != '\'')) return 0;
    if (s[p] == '\'' && p + 1 < s.size() && s[p + 1] == '\'') return 0; // one token
    size_t close = p;
    do // an escaped quote is no quote
        close = s.find(s[p], close + 1);
    while (close != std::string::npos && s[close - 1] == '\\');
    if (close == std::string::npos || s.find('\n', p) < close) return 0;
    return close;
}

// Whether the block s goes on with text after the line the reading stopped
// on at stop, or, when it stopped right after a title on the next line,
// after the title.
bool leaves_text(const std::string &s, size_t stop, bool after_title)
{
    size_t from = after_title ? stop : s.find('\n', stop);
    return from != std::string::npos && s.find_first_not_of(" \t\n", from) != std::string::npos;
}

// One definition, generated and read. The text of its block goes into
// text; the result tells whether the line is a definition.
struct Definition {
    std::string text;
    bool definition = false, link = false;
    bool joinable = true;    // may the next line follow without a blank line
    bool text_after = false; // the block goes on with text: a paragraph
    Link made;
    std::string inner;            // the label as written between the brackets
    bool note = false;            // a footnote, citation, glossary entry or abbreviation
    bool label_line = false;      // "[…]:" opens it: the grammar starts a definition block
    bool quote_left_open = false; // a quote after what the reading took
    std::string content;          // a note's text after the colon
};

// lead: the marker or indentation of the list item or block quote that
// holds the line, "" at the top level.
Definition definition(Bytes &in, Model &m, unsigned k, const std::string &container_lead)
{
    Definition d;
    std::string n = std::to_string(k);
    bool nested = !container_lead.empty();
    std::string lead = nested ? container_lead : pick(in, {"", "", " ", "  ", "   "});
    static const char *const prefixes[] = {"", "", "", "", "^", "#", "?", ">"};
    std::string prefix = prefixes[in.pick(8)];
    if (m.notes && !prefix.empty()) {
        // A note gets a label of its own: a glossary term or abbreviation
        // in running text would be tagged, so none may appear there.
        d.note = true;
        d.inner = prefix + (prefix == "?" ? "G" : prefix == ">" ? "AB" : "n") + n + "z";
        std::string colon = pick(in, {":", ":", ":", "", " :"});
        std::string sep = pick(in, {" ", " ", "  ", "\t", ""});
        d.content = in.pick(5) ? pick(in, {"note ", "see it "}) + n : "";
        d.text = lead + "[" + d.inner + "]" + colon + sep + d.content;
        size_t after = lead.size() + d.inner.size() + 3;
        d.definition = colon == ":" && !line_end_at(d.text, after);
        m.stray_note = m.stray_note || !d.definition;
        if (d.content.empty() || nested) d.joinable = false;
        return d;
    }
    d.inner = prefix + link_label(in);
    std::string colon = pick(in, {":", ":", ":", ":", "", " :"});
    std::string sep = pick(in, {" ", " ", "  ", "\t", ""});
    static const char *const destinations[] = {"/u",   "/u",          "</u>",       "</u x>",
                                               "(/u)", "(/u x)",      "/u?a=1&b=2", "/\xc3\xbc",
                                               "<>",   "http://x.y/", "/u\\_x",     ""};
    std::string destination = pick(in, destinations);
    if (!destination.empty()) {
        size_t u = destination.find('u');
        if (u != std::string::npos && destination != "/u?a=1&b=2") destination.insert(u + 1, n);
        if (destination == "http://x.y/") destination += n;
    }
    // The title: quote form, spacing before it, its text.
    static const char *const contents[] = {"t",     "t x", "a 'b' c", "it's",
                                           "x & y", "",    " t",      "a \\\" b"};
    unsigned form = in.pick(4);  // none, double, single, parentheses
    unsigned where = in.pick(5); // same line after a blank, after none, next line
    std::string content = contents[in.pick(8)];
    if (content == "t") content += n;
    if (form == 2 && content == "a 'b' c") content = "a \"b\" c";
    std::string title_text;
    if (form) {
        const char *open = form == 1 ? "\"" : form == 2 ? "'" : "(";
        const char *close = form == 1 ? "\"" : form == 2 ? "'" : ")";
        title_text = open + content + close;
        // Without a blank before it the title runs into the destination,
        // which must then end with the title's closing quote.
        if (where == 1 && content.find_first_of(" '") != std::string::npos) where = 0;
    }
    static const char *const attribute_lists[] = {"",
                                                  "",
                                                  " k=v",
                                                  " class=big id=\"x y\"",
                                                  " k='a b'",
                                                  " loop",
                                                  " k=v loop",
                                                  " width=300px height=\"10em\"",
                                                  " width=\"50%\"",
                                                  " height=20",
                                                  " k=v junk",
                                                  " data-x=1.5\tz=2",
                                                  "  k=v"};
    std::string attributes = pick(in, attribute_lists);
    std::string trailing = pick(in, {"", "", " ", "  ", "\t", " \t", " junk"});
    bool continuation = !in.pick(6);

    // In a list item or block quote the next line is the next definition,
    // which a colon with nothing after it must not reach.
    if (nested) {
        form = 0, continuation = false, d.joinable = false;
        if (destination.empty()) destination = "/u" + n;
    }
    // The destination may begin the next line.
    bool below = !destination.empty() && !nested && !in.pick(5);
    std::string first = lead + "[" + d.inner + "]" + colon + sep;
    d.label_line = colon == ":";
    std::string line = below ? pick(in, {"", "  "}) + destination : first + destination;
    std::string next;
    if (form && where >= 3) {
        next = pick(in, {"", "  ", "    "}) + title_text;
    } else if (form) {
        line += (where == 1 ? "" : pick(in, {" ", "  ", "\t"})) + title_text;
    }
    line += attributes + trailing;
    if (below) line = first + "\n" + line;
    // After a colon with nothing after it the destination is looked for on
    // the next line, which must then belong to this definition.
    bool strict = m.compatibility || !prefix.empty();
    size_t after = lead.size() + d.inner.size() + 3;
    if (line_end_at(line, blanks_at(line, after))) d.joinable = false;
    // A continuation line belongs to the block; attributes may go on there.
    if (continuation)
        next += (next.empty() ? "" : "\n") +
                std::string(pick(in, {"more text", "z=1", " z=\"2 3\" y=4"}));
    d.text = line + (next.empty() ? "" : "\n" + next);

    // Is the line a definition? After "]:" the loose form wants anything;
    // the strict one (plain Markdown, and a note opener without notes) the
    // form of strict_rest.
    if (colon != ":" || (!strict && line_end_at(line, after))) return d;
    if (strict && !strict_rest(d.text, after)) return d;
    d.definition = true;

    // The link: blanks, the destination, blanks, a title here or at the
    // start of the next line, then attributes.
    const std::string &s = d.text;
    size_t p = blanks_at(s, after);
    if (line_end_at(s, p) && p < s.size()) p = blanks_at(s, p + 1);
    Link &link = d.made;
    if (quote_pair_end(s, p)) {
        // A quote pair first is the title: there is no destination.
    } else if ((s[p] == '<' && s.find('>', p) < s.find('\n', p)) ||
               (s[p] == '(' && s.find(')', p) < s.find('\n', p))) {
        size_t close = s.find(s[p] == '<' ? '>' : ')', p);
        link.url = cleaned(s.substr(p + 1, close - p - 1), false);
        p = close + 1;
    } else {
        size_t v = visible_run(s.c_str() + p);
        std::string run = s.substr(p, v);
        if (run.size() >= 2 && run.front() == '<' && run.back() == '>')
            run = run.substr(1, run.size() - 2);
        link.url = cleaned(run, false);
        // The reading goes on after the last token the destination reaches
        // into: a quote pair that it opens ends it.
        size_t end = p + v;
        for (size_t i = p; i < end; i++)
            if (s.compare(i, 2, "''") == 0)
                i++;
            else if (size_t close = quote_pair_end(s, i)) {
                if (close >= end) end = close + 1;
                i = close;
            }
        p = end;
    }
    p = blanks_at(s, p);
    size_t end = quote_pair_end(s, p);
    bool title_below = false;
    if (!end && line_end_at(s, p) && p < s.size()) {
        size_t q = blanks_at(s, p + 1);
        if ((end = quote_pair_end(s, q))) p = q, title_below = true;
    }
    if (end) {
        link.title = s.substr(p + 1, end - p - 1);
        p = end + 1;
    }
    size_t stop = p; // where the reading stops
    d.link = true;
    if (!line_end_at(s, blanks_at(s, p))) {
        size_t a = attr_list(s.c_str() + p);
        // Plain Markdown knows no attributes: they cost the link; other
        // text after the destination is passed over in both modes.
        d.link = !(m.compatibility && a);
        if (!m.compatibility) link.attributes = s.substr(p, a), stop = p + a;
    }
    d.text_after = leaves_text(s, stop, title_below && stop == p);
    // A quote left open on the line may pair with one on a later line: the
    // reading then takes it for a title running over lines.
    const size_t quote = s.find_first_of("'\"", stop), eol = s.find('\n', stop);
    d.quote_left_open = quote != std::string::npos && (eol == std::string::npos || quote < eol);
    if (d.link) link.id = label("[" + d.inner + "]");
    return d;
}

// One reference, and its HTML; alone tells that it is its paragraph's only
// content (an image then becomes a figure).
std::string reference(Bytes &in, const Model &m, const std::string &l, bool alone,
                      std::string &html)
{
    unsigned form = in.pick(6);
    // After "![" a "^" marks a superscript, which this model does not write.
    bool image = form >= 3 && (m.compatibility || l.empty() || l[0] != '^');
    std::string open = image ? "![" : "[";
    std::string line, key, text, shown;
    switch (form % 3) {
    case 0: // "[label]": the key is the inner text, which keeps the "[" of "!["
        line = open + l + "]";
        key = (image ? "[" : "") + l;
        text = l;
        break;
    case 1: // "[label][]"
        line = open + l + "][]";
        key = (image ? "[" : "") + l;
        text = l;
        break;
    default: {
        // The text as written, as the alt text gives it, and as HTML.
        static const char *const texts[][3] = {{"see", "see", "see"},
                                               {"*see*", "see", "<em>see</em>"},
                                               {"`c`", "`c`", "<code>c</code>"}};
        const auto &t = texts[in.pick(3)];
        line = open + t[0] + "][" + l + "]";
        key = l;
        text = t[1];
        shown = t[2];
    }
    }
    if (shown.empty()) shown = text_html(text);
    const Link *link = m.lookup(key);
    if (!link) {
        html = form % 3 == 2 ? open + shown + "]" + text_html("[" + l + "]") : text_html(line);
        return line;
    }
    if (!image) {
        html = "<a href=\"" + escaped(link->url) + "\"";
        if (!link->title.empty()) html += " title=\"" + escaped(link->title) + "\"";
        write_link_attributes(html, link->attributes);
        // The second byte of a two-byte opener joins the text as it stands.
        bool two_byte =
            form != 2 && !text.empty() && std::string("^#?>").find(text[0]) != std::string::npos;
        html += ">" + (two_byte ? text.substr(0, 1) + text_html(text.substr(1)) : shown) + "</a>";
        return line;
    }
    html = "<img src=\"" + escaped(link->url) + "\" alt=\"" + escaped(text) + "\"";
    if (!m.compatibility) html += " id=\"" + link->id + "\"";
    if (!link->title.empty()) html += " title=\"" + escaped(link->title) + "\"";
    write_image_attributes(html, link->attributes);
    html += " />";
    if (alone && !m.compatibility)
        html = "<figure>\n" + html + "\n<figcaption>" + shown + "</figcaption>\n</figure>";
    return line;
}

// Labels of references: mostly those of the definitions respelt, as the
// note syntax allows.
std::string reference_label(Bytes &in, const Model &m, const std::vector<std::string> &inners)
{
    if (inners.empty() || !in.pick(4)) return link_label(in);
    std::string l = inners[in.pick(static_cast<unsigned>(inners.size()))];
    if (m.notes && !l.empty() && std::string("^#?>").find(l[0]) != std::string::npos)
        return link_label(in);
    // A reference may break its label across two lines.
    size_t space = l.find(' ', 1);
    if (space != std::string::npos && space + 1 < l.size() && l[space - 1] != ' ' &&
        l[space + 1] != ' ' && !in.pick(3))
        l[space] = '\n';
    return l;
}

const char unchecked[] = "\x01";

// A paragraph that uses every note whose text is known once, in an order
// of the input's choosing; notes of a kind are numbered in order of first
// use. Returns the note lists that end the page.
std::string notes_paragraph(Bytes &in, const Model &m, std::string &text,
                            std::vector<std::string> &expected)
{
    std::vector<const Note *> order;
    for (const Note &note : m.note_records)
        if (note.exact) order.push_back(&note);
    if (order.empty() || m.stray_note) return "";
    for (size_t i = 0; i + 1 < order.size(); i++)
        std::swap(order[i], order[i + in.pick(static_cast<unsigned>(order.size() - i))]);
    // Per kind: its short name, its list's class, its reference's class.
    struct Kind {
        char opener;
        const char *id, *list, *reference;
        unsigned used = 0;
        std::string items;
    } kinds[] = {{'^', "fn", "footnotes", "footnote", 0, ""},
                 {'?', "gn", "glossary", "glossary", 0, ""},
                 {'#', "cn", "citations", "citation", 0, ""}};
    std::string line, html;
    for (const Note *note : order) {
        if (!line.empty()) line += " x ", html += " x ";
        std::string content = escaped(note->content);
        if (note->kind == '>') {
            // Plain Markdown tags no abbreviation in running text.
            line += note->term;
            html += m.compatibility
                        ? note->term
                        : content + " (<abbr title=\"" + content + "\">" + note->term + "</abbr>)";
            continue;
        }
        Kind &kind = *std::find_if(std::begin(kinds), std::end(kinds),
                                   [&](const Kind &k) { return k.opener == note->kind; });
        std::string n = std::to_string(++kind.used), id = kind.id;
        std::string shown = note->kind == '^'   ? "<sup>" + n + "</sup>"
                            : note->kind == '#' ? "(" + n + ")"
                                                : note->term;
        line += std::string("[") + note->kind + note->term + "]";
        html += "<a href=\"#" + id + ":" + n + "\" id=\"" + id + "ref:" + n + "\" title=\"see " +
                kind.reference + "\" class=\"" + kind.reference + "\">" + shown + "</a>";
        kind.items += "<li id=\"" + id + ":" + n + "\">\n" +
                      (note->kind == '?' ? note->term + ": " : "") + "<p>" + content +
                      " <a href=\"#" + id + "ref:" + n +
                      "\" title=\"return to body\" class=\"reverse" + kind.reference +
                      "\">&#160;&#8617;</a></p>\n</li>\n\n";
    }
    text += line + "\n";
    expected.push_back("<p>" + html + "</p>");
    std::string lists;
    for (const Kind &kind : kinds)
        if (!kind.items.empty())
            lists += (lists.empty() ? "" : "\n\n") + std::string("<div class=\"") + kind.list +
                     "\">\n<hr />\n<ol>\n\n" + kind.items + "</ol>\n</div>";
    return lists;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    Bytes in{data, size, 1};
    Model m;
    m.compatibility = data[0] & 1;
    m.notes = data[0] & 2;
    std::string text;
    std::vector<std::string> expected, inners;
    // The record of a definition line; the index of its note, if it is one.
    auto take = [&](const Definition &d) {
        if (d.note) {
            m.note_records.push_back(
                {d.inner[0], d.inner.substr(1), d.content, !d.content.empty()});
            return static_cast<int>(m.note_records.size()) - 1;
        }
        inners.push_back(d.inner);
        if (d.link) {
            size_t link = m.links.size();
            m.links.push_back(d.made);
            m.enter(cleaned(d.inner, true), link);
            m.enter(label(d.inner), link);
        }
        return -1;
    };
    // A list item or block quote holds one or more definition lines: one
    // item per line, one item with indented lines after its first, or a
    // quote. Lead of the first line, of the others, and the HTML around.
    static const char *const containers[][4] = {{"* ", "  ", "<ul>\n", "</ul>"},
                                                {"1. ", "   ", "<ol>\n", "</ol>"},
                                                {"> ", "> ", "<blockquote>\n", "</blockquote>"}};
    unsigned blocks = 1 + in.pick(6), k = 0;
    // A line right after a definition or a paragraph belongs to that block
    // unless it is a definition itself; so does a line after a note. After
    // a link definition such lines are a paragraph.
    enum { NOTHING, DEFINITION, PARAGRAPH } before = NOTHING;
    bool blocks_settled = true;
    int last_note = -1;
    unsigned list_before = 0; // the container kind of a list just before
    for (unsigned b = 0; b < blocks; b++) {
        unsigned which = in.pick(5);         // 0, 1: top level; 2-4: the containers
        if (which == list_before) which = 0; // an item would join that list
        list_before = which == 2 || which == 3 ? which : 0;
        if (which >= 2) {
            const auto &c = containers[which - 2];
            bool items = which < 4 && in.pick(2);
            unsigned lines = 1 + in.pick(3);
            bool all = true;
            int note = -1;
            // A line that is no definition opens a paragraph after a link
            // definition, and joins a paragraph or a note's text before it.
            // Below an item's first line a definition line ends the list: a
            // paragraph after it stands after the list.
            enum { START, LINK, NOTE, TEXT } last = START;
            bool one_item = which < 4 && !items, outside = false;
            unsigned inside = 0, after = 0;
            for (unsigned l = 0; l < lines; l++) {
                Definition d = definition(in, m, k++, l == 0 || items ? c[0] : c[1]);
                text += d.text + "\n";
                all = all && d.definition;
                if (d.definition)
                    note = take(d);
                else if (note >= 0 && !items)
                    m.note_records[note].exact = false;
                if (d.definition) {
                    last = d.note ? NOTE : LINK;
                    outside = outside || (one_item && l > 0);
                } else if (last == START || last == LINK) {
                    last = TEXT;
                    ++(outside ? after : inside);
                }
            }
            text += "\n";
            std::string html = c[2];
            for (unsigned l = 0; which < 4 && l < (items ? lines : 1); l++)
                html += "<li></li>\n";
            // Only a quote's paragraphs stand apart in it.
            unsigned pieces = (which == 4 ? std::max(inside, 1u) : 1) + after;
            expected.push_back(all ? html + c[3] : unchecked);
            expected.insert(expected.end(), pieces - 1, unchecked);
            before = NOTHING;
            continue;
        }
        Definition d = definition(in, m, k++, "");
        bool joined = before != NOTHING && !d.definition;
        bool joins = d.joinable && b + 1 < blocks && in.pick(2);
        text += d.text + (joins ? "\n" : "\n\n");
        bool opens_paragraph = d.definition ? d.text_after : !joined;
        if (d.definition) {
            if (d.quote_left_open) blocks_settled = false;
            last_note = take(d);
        } else if (joined && before == DEFINITION) {
            // A line that opens with "[…]:" yet is no definition may start a
            // block of its own or be text after the one before: the blocks
            // before the references are then not counted, nor are they after
            // a definition whose quote may run on into later lines.
            if (last_note >= 0)
                m.note_records[last_note].exact = false;
            else if (d.label_line)
                blocks_settled = false;
            else
                opens_paragraph = true;
        }
        if (opens_paragraph) expected.push_back(unchecked);
        if (!joins)
            before = NOTHING;
        else if (opens_paragraph)
            before = PARAGRAPH;
        else if (!joined)
            before = DEFINITION;
    }
    const size_t references_from = expected.size();
    unsigned paragraphs = 1 + in.pick(4);
    for (unsigned p = 0; p < paragraphs; p++) {
        unsigned parts = 1 + in.pick(3);
        std::string line, html;
        for (unsigned r = 0; r < parts; r++) {
            std::string one;
            if (r) line += " x ", html += " x ";
            line += reference(in, m, reference_label(in, m, inners), parts == 1, one);
            html += one;
        }
        text += line + "\n\n";
        expected.push_back(html.compare(0, 8, "<figure>") ? "<p>" + html + "</p>" : html);
    }
    std::string lists = notes_paragraph(in, m, text, expected);

    unsigned long extensions =
        (m.compatibility ? EXT_COMPATIBILITY : 0) | (m.notes ? EXT_NOTES : 0);
    std::string page = fuzz_support::render_html(text, extensions);
    std::vector<std::string> got = fuzz_support::body_blocks(page);
    size_t div = page.find("<div class=\"");
    std::string got_lists = div == std::string::npos ? "" : page.substr(div);
    if (!blocks_settled) {
        // Only the reference paragraphs, counted from the end, are compared.
        const size_t tail = expected.size() - references_from;
        expected.erase(expected.begin(), expected.begin() + static_cast<long>(references_from));
        if (got.size() >= tail) got.erase(got.begin(), got.end() - static_cast<long>(tail));
    }
    bool same = got.size() == expected.size() && (m.stray_note || got_lists == lists);
    for (size_t i = 0; same && i < got.size(); i++)
        same = expected[i] == unchecked || got[i] == expected[i];
    if (!same) {
        std::fprintf(stderr, "text:\n%s\n", text.c_str());
        for (const auto &[key, link] : m.keys)
            std::fprintf(stderr, "key [%s]: url [%s] title [%s] attributes [%s]\n", key.c_str(),
                         m.links[link].url.c_str(), m.links[link].title.c_str(),
                         m.links[link].attributes.c_str());
        std::fprintf(stderr, "expected lists:\n%s\ngot lists:\n%s\n", lists.c_str(),
                     got_lists.c_str());
        for (size_t i = 0; i < expected.size() || i < got.size(); i++)
            std::fprintf(stderr, "expected: [%s]\ngot:      [%s]\n",
                         i < expected.size() ? expected[i].c_str() : "-",
                         i < got.size() ? got[i].c_str() : "-");
        __builtin_trap();
    }
    return 0;
}
