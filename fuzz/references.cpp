// Builds documents from link, footnote, citation, glossary and abbreviation
// definitions and references (labels varying in case, spacing and
// punctuation, defined twice or not at all) and checks the HTML against a
// small model of the label rules: a reference whose key is defined links to
// the first definition entered under that key, an undefined one stays text
// or becomes an inline note, notes are numbered by first use and each used
// note is listed once with its own text, and defined abbreviations and
// glossary terms are linked in plain text as whole words (glossary terms
// not inside a link's text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "markup/api.h"

#include "fuzz/html_render.hpp"
#include "fuzz/input_bytes.hpp"
#include "label_model.hpp"

namespace
{

using label_model::cleaned;
using label_model::label;

using fuzz_support::Bytes;

// A key table: the first definition entered under a key wins it.
struct Table {
    std::map<std::string, int> keys;
    void enter(const std::string &key, int def)
    {
        if (!key.empty()) keys.emplace(key, def);
    }
    int find(const std::string &key) const
    {
        auto it = keys.find(key);
        return it == keys.end() ? -1 : it->second;
    }
    int lookup(const std::string &first, const std::string &second) const
    {
        int def = find(first);
        return def >= 0 ? def : find(second);
    }
};

// Link labels vary case, spacing and punctuation around a few words.
std::string link_label(Bytes &in)
{
    // Each word in lower case, capitalised and in capitals; lowering
    // reaches ASCII letters only.
    static const char *const words[][3] = {{"foo", "Foo", "FOO"},
                                           {"bar", "Bar", "BAR"},
                                           {"qux", "Qux", "QUX"},
                                           {"\xc3\xbc"
                                            "ber",
                                            "\xc3\x9c"
                                            "ber",
                                            "\xc3\x9c"
                                            "BER"}};
    static const char *const separators[] = {" ", "  ", "", "-", ".", ":", "\t"};
    std::string out;
    unsigned count = 1 + in.pick(2);
    for (unsigned w = 0; w < count; w++) {
        if (w) out += separators[in.pick(7)];
        const auto &word = words[in.pick(4)];
        out += word[in.pick(3)];
    }
    return out;
}

// Terms as used hold no space run: the writer would shorten it, and the
// model matches terms in the source.
std::string glossary_term(Bytes &in, bool defined = false)
{
    static const char *const terms[] = {"Zeta",     "zeta",     "ZETA", "Zeta Rho",
                                        "zeta rho", "Zeta-Rho", "Rho",  "Zeta  Rho"};
    return terms[in.pick(defined ? 8 : 7)];
}

std::string abbreviation(Bytes &in)
{
    static const char *const terms[] = {"ABC", "abc", "Abc", "ABC D", "D", " ABC"};
    return terms[in.pick(6)];
}

// As used, an abbreviation has no leading space: the writer would keep it.
std::string used_abbreviation(Bytes &in)
{
    return cleaned(abbreviation(in), false);
}

struct Note {
    std::string body;   // the text after the definition's colon
    std::string nested; // a footnote or citation reference in that text, or ""
    int number = -1;
};

struct Used {
    int def;            // the definition, or -1 for a note made inline
    std::string text;   // the expected text of a note made inline
    std::string nested; // a note reference inside that text, or ""
    bool cited = false; // a reference to it printed its id
    bool listed = false; // its item is written: no later reference takes an id
};

// One note kind: definitions, their keys, and the used list.
struct Kind {
    std::vector<Note> defs;
    Table table;
    std::vector<Used> used; // in order of first use
};

struct Model {
    std::vector<std::string> link_urls, link_titles, link_ids;
    Table links;
    Kind footnotes, citations, glossary;
    std::vector<std::string> terms; // glossary terms as defined
    std::vector<std::string> abbreviations, expansions;
    std::vector<bool> abbreviation_used;
    Table abbreviation_keys;
    bool bibliography = false;
};

// Number of the note at def, marking its first use; true when first.
bool use(Kind &kind, int def, int &number)
{
    Note &note = kind.defs[def];
    bool first = note.number < 0;
    if (first) {
        kind.used.push_back({def, {}, {}});
        note.number = static_cast<int>(kind.used.size());
    }
    number = note.number;
    return first;
}

int inline_note(Kind &kind, const std::string &text, const std::string &nested = "")
{
    kind.used.push_back({-1, text, nested});
    return static_cast<int>(kind.used.size());
}

// Whether a reference written as a link to note n prints its id: the first
// one does, and the note's back-reference goes to it, unless the note's item
// is written already.
bool claim_id(Kind &kind, int n)
{
    if (kind.used[n - 1].listed) return false;
    const bool first = !kind.used[n - 1].cited;
    kind.used[n - 1].cited = true;
    return first;
}

// "\x01" in an expected text stands for any run of bytes without '"', '<'
// and line ends.
bool matches(const char *text, const char *pattern)
{
    for (;; text++, pattern++) {
        if (*pattern == '\x01') {
            for (const char *t = text;; t++) {
                if (matches(t, pattern + 1)) return true;
                if (!*t || strchr("\"<\n", *t)) return false;
            }
        }
        if (*pattern != *text) return false;
        if (!*pattern) return true;
    }
}

// A glossary reference showing text: the entry's term for a reference the
// author wrote, the words themselves for a term found in plain text.
std::string glossary_link(Model &m, int def, const std::string &text)
{
    int n;
    use(m.glossary, def, n);
    std::string s = "<a href=\"#gn:" + std::to_string(n) + "\"";
    if (claim_id(m.glossary, n)) s += " id=\"gnref:" + std::to_string(n) + "\"";
    return s + " title=\"\x01\" class=\"glossary\">" + text + "</a>";
}

std::string abbreviation_use(Model &m, int def, const std::string &text)
{
    const std::string &e = m.expansions[def];
    std::string abbr = "<abbr title=\"" + e + "\">" + text + "</abbr>";
    if (m.abbreviation_used[def]) return abbr;
    m.abbreviation_used[def] = true;
    return e + " (" + abbr + ")";
}

bool is_word_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Plain text with the defined terms linked: leftmost-longest whole words
// inside one text token (a hyphen is a token of its own, so a term holding
// one is never found).
std::string linked_terms(Model &m, const std::string &text)
{
    std::vector<std::pair<std::string, bool>> keys; // key, is an abbreviation
    for (const std::string &a : m.abbreviations)
        if (!a.empty()) keys.emplace_back(a, true);
    for (const std::string &t : m.terms)
        if (!t.empty() && t.find('-') == std::string::npos) keys.emplace_back(t, false);
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t best = 0;
        bool best_abbreviation = false;
        for (const auto &[key, is_abbreviation] : keys) {
            size_t end = i + key.size();
            if (key.size() <= best || text.compare(i, key.size(), key)) continue;
            if (i > 0 && is_word_char(text[i - 1]) && is_word_char(text[i])) continue;
            if (end < text.size() && is_word_char(text[end]) && is_word_char(text[end - 1]))
                continue;
            best = key.size();
            best_abbreviation = is_abbreviation;
        }
        if (!best) {
            out += text[i++];
            continue;
        }
        std::string match = text.substr(i, best);
        if (best_abbreviation) {
            int def = m.abbreviation_keys.lookup(cleaned(match, false), label(match));
            out += abbreviation_use(m, def, match);
        } else {
            out += glossary_link(m, m.glossary.table.lookup(cleaned(match, false), label(match)),
                                 match);
        }
        i += best;
    }
    return out;
}

std::string note_link(const char *prefix, const char *css, int n, bool first)
{
    std::string s = std::string("<a href=\"#") + prefix + ":" + std::to_string(n) + "\"";
    if (first) s += std::string(" id=\"") + prefix + "ref:" + std::to_string(n) + "\"";
    return s + " title=\"\x01\" class=\"" + css + "\">";
}

// A footnote or citation reference: a defined note's number, else a new
// inline note, except for a citation while a bibliography is named. Inside
// a link it is its text alone, with no id.
std::string note_reference(Model &m, bool footnote, const std::string &l, unsigned locator,
                           const std::string &k, const std::string &nested = "",
                           bool in_link = false)
{
    Kind &kind = footnote ? m.footnotes : m.citations;
    int def = kind.table.lookup(cleaned((footnote ? "^" : "#") + l, true), label(l));
    if (def < 0 && !footnote && m.bibliography) return locator ? "\x01" : "[#\x01]";
    int n;
    if (def >= 0)
        use(kind, def, n);
    else
        n = inline_note(kind, nested.empty() ? "\x01" : "see", nested);
    // A "notcited" citation prints nothing: the id goes on the first one
    // printed.
    if (locator == 2) return "";
    std::string ns = std::to_string(n);
    std::string text = footnote       ? "<sup>" + ns + "</sup>"
                       : locator == 1 ? "(p" + k + ", " + ns + ")"
                                      : "(" + ns + ")";
    if (in_link) return text;
    const bool first = claim_id(kind, n);
    return note_link(footnote ? "fn" : "cn", footnote ? "footnote" : "citation", n, first) + text +
           "</a>";
}

struct Document {
    std::string text;
    std::vector<std::string> blocks; // expected body blocks, in order
};

void definition(Document &doc, const std::string &line)
{
    doc.text += line + "\n\n";
}

void block(Document &doc, const std::string &line, const std::string &expected)
{
    doc.text += line + "\n\n";
    doc.blocks.push_back(expected);
}

struct Fragment {
    std::string line, expected;
};

// One reference and what the writer must make of it; alone tells that it
// is its paragraph's only content (an image then becomes a figure).
Fragment reference(Bytes &in, Model &m, const std::string &k, bool alone)
{
    switch (in.pick(11)) {
    case 0: { // implicit, explicit and empty-second-bracket links
        std::string l = link_label(in);
        unsigned form = in.pick(3);
        // An explicit link's text may name a glossary term, which a link
        // leaves as text; a bracket that links nowhere does not.
        std::string text = form == 1 && in.pick(2) ? "see " + glossary_term(in) : "see";
        std::string line = form == 1 ? "[" + text + "][" + l + "]" : "[" + l + "]";
        if (form == 2) line += "[]";
        int def = m.links.lookup(cleaned(l, true), label(l));
        if (def < 0)
            return {line, (form == 1 ? "[" + linked_terms(m, text) + "]" : std::string()) +
                              "[\x01]" + (form == 2 ? "[]" : "")};
        std::string expected = "<a href=\"" + m.link_urls[def] + "\"";
        if (!m.link_titles[def].empty()) expected += " title=\"" + m.link_titles[def] + "\"";
        return {line, expected + (form == 1 ? ">" + text + "</a>" : ">\x01</a>")};
    }
    case 1: { // an image, a figure when alone
        std::string l = link_label(in);
        // The inner text of "![" keeps the "[", so its cleaned key finds no
        // definition and the image resolves through the label form alone.
        int def = m.links.lookup(cleaned("[" + l, true), label(l));
        if (def < 0) return {"![" + l + "]", "![\x01]"};
        std::string img = "<img src=\"" + m.link_urls[def] + "\" alt=\"" + l + "\" id=\"" +
                          m.link_ids[def] + "\"";
        if (!m.link_titles[def].empty()) img += " title=\"" + m.link_titles[def] + "\"";
        img += " />";
        if (alone) img = "<figure>\n" + img + "\n<figcaption>\x01</figcaption>\n</figure>";
        return {"![" + l + "]", img};
    }
    case 2:
    case 3: { // footnote or citation, defined or made inline
        bool footnote = in.pick(2);
        std::string l = link_label(in);
        // A citation may carry a locator, or "notcited" to print nothing.
        unsigned locator = footnote ? 0 : in.pick(3);
        std::string line = std::string(footnote ? "[^" : "[#") + l + "]";
        if (locator == 1) line = "[p" + k + "]" + line;
        if (locator == 2) line = "[Not Cited]" + line;
        return {line, note_reference(m, footnote, l, locator, k)};
    }
    case 4: { // glossary reference; an undefined one stays text
        std::string t = glossary_term(in);
        int def = m.glossary.table.lookup(cleaned(t, false), label(t));
        if (def >= 0) return {"[?" + t + "]", glossary_link(m, def, m.terms[def])};
        return {"[?" + t + "]", "[?" + linked_terms(m, t) + "]"};
    }
    case 5: { // abbreviation reference; an undefined one writes no abbr
        std::string a = used_abbreviation(in);
        int def = m.abbreviation_keys.lookup(cleaned(a, false), label(a));
        if (def < 0) return {"[>" + a + "]", "[\x01]"};
        return {"[>" + a + "]", abbreviation_use(m, def, a)};
    }
    case 6: { // glossary entry or abbreviation defined where it is used
        bool glossary = in.pick(2);
        std::string term = glossary ? glossary_term(in) : used_abbreviation(in);
        if (glossary) {
            int n = inline_note(m.glossary, term + ": <p>gin" + k);
            return {"[?(" + term + ") gin" + k + "]",
                    note_link("gn", "glossary", n, claim_id(m.glossary, n)) + term + "</a>"};
        }
        std::string e = "Ix " + k;
        return {"[>(" + term + ") " + e + "]",
                e + " (<abbr title=\"" + e + "\">" + term + "</abbr>)"};
    }
    case 7: { // a note reference inside link text or an inline footnote
        std::string l = link_label(in);
        std::string inner = std::string(in.pick(2) ? "[^" : "[#") + link_label(in) + "]";
        unsigned form = in.pick(3);
        if (form == 2) // an inline footnote whose text cites or refers to a note
            return {"[^see " + inner + " here]",
                    note_reference(m, true, "see " + inner + " here", 0, "", inner)};
        // A link holds no other link: inside one the reference is its text.
        int def = form == 0 ? -1 : m.links.lookup(cleaned(l, true), label(l));
        std::string written = note_reference(m, inner[1] == '^', inner.substr(2, inner.size() - 3),
                                             0, k, "", def >= 0);
        if (form == 0) return {"[see " + inner + "]", "[see " + written + "]"};
        if (def < 0) return {"[see " + inner + "][" + l + "]", "[see " + written + "][\x01]"};
        std::string expected = "<a href=\"" + m.link_urls[def] + "\"";
        if (!m.link_titles[def].empty()) expected += " title=\"" + m.link_titles[def] + "\"";
        return {"[see " + inner + "][" + l + "]", expected + ">see " + written + "</a>"};
    }
    default: { // plain text naming terms
        std::string text = "see " + (in.pick(2) ? glossary_term(in) : abbreviation(in)) + " and " +
                           glossary_term(in) + " end";
        text = cleaned(text, false);
        return {text, linked_terms(m, text)};
    }
    }
}

// Definitions come first so that every one is known before its uses are
// modelled; the writer sees them all before writing anyway.
Document build(Bytes &in, Model &m)
{
    Document doc;
    if (!in.pick(4)) {
        m.bibliography = true;
        doc.text = "bibtex: refs.bib\n\n";
    }
    unsigned definitions = in.pick(10);
    for (unsigned d = 0; d < definitions; d++) {
        std::string k = std::to_string(d);
        switch (in.pick(5)) {
        case 0: {
            std::string l = link_label(in);
            unsigned titled = in.pick(4);
            bool angled = in.pick(2);
            int def = static_cast<int>(m.link_urls.size());
            m.link_urls.push_back("/u" + k);
            m.link_titles.push_back(titled ? "t" + k : "");
            m.link_ids.push_back(label(l));
            m.links.enter(cleaned(l, true), def);
            m.links.enter(label(l), def);
            // The title may be double- or single-quoted or on the next line.
            static const char *const title_forms[][2] = {
                {"", ""}, {" \"", "\""}, {" '", "'"}, {"\n    \"", "\""}};
            std::string destination = angled ? "</u" + k + ">" : "/u" + k;
            definition(
                doc,
                "[" + l + "]: " + destination +
                    (titled ? title_forms[titled][0] + ("t" + k) + title_forms[titled][1] : ""));
            break;
        }
        case 1:
        case 2: {
            bool footnote = in.pick(2);
            Kind &kind = footnote ? m.footnotes : m.citations;
            std::string l = link_label(in);
            std::string body = (footnote ? "fbody" : "cbody") + k;
            // A footnote's text may cite or refer to another note, which is
            // then numbered while the list is written.
            static const char *const openers[] = {"[^", "[#", "[?", "[>"};
            std::string nested;
            if (footnote && in.pick(2)) {
                unsigned which = in.pick(4);
                nested = openers[which];
                nested += which < 2    ? link_label(in)
                          : which == 2 ? glossary_term(in)
                                       : used_abbreviation(in);
                nested += "]";
            }
            int def = static_cast<int>(kind.defs.size());
            kind.defs.push_back({body, nested});
            kind.table.enter(cleaned((footnote ? "^" : "#") + l, true), def);
            kind.table.enter(label(l), def);
            definition(doc, std::string(footnote ? "[^" : "[#") + l + "]: " + body +
                                (nested.empty() ? "" : " " + nested));
            break;
        }
        case 3: {
            std::string t = glossary_term(in, true);
            std::string body = "gbody" + k;
            int def = static_cast<int>(m.glossary.defs.size());
            m.glossary.defs.push_back({body, {}});
            m.terms.push_back(cleaned(t, false));
            m.glossary.table.enter(cleaned(t, false), def);
            m.glossary.table.enter(label(t), def);
            // Blanks after the "?" are no part of the term.
            definition(doc, "[?" + std::string(in.pick(2) ? " " : "") + t + "]: " + body);
            break;
        }
        default: {
            std::string a = abbreviation(in);
            std::string key = cleaned(a, false);
            int def = static_cast<int>(m.abbreviations.size());
            m.abbreviations.push_back(key);
            m.expansions.push_back("Ex " + k);
            m.abbreviation_used.push_back(false);
            m.abbreviation_keys.enter(key, def);
            definition(doc, "[>" + a + "]: Ex " + k);
            break;
        }
        }
    }
    unsigned paragraphs = 1 + in.pick(12);
    for (unsigned r = 0; r < paragraphs && in.at < in.size; r++) {
        if (!in.pick(8)) { // terms in headers are not linked
            std::string text =
                "Heading " + (in.pick(2) ? glossary_term(in) : used_abbreviation(in));
            block(doc, "# " + text, "<h1 id=\"" + label(text) + "\">" + text + "</h1>");
            continue;
        }
        unsigned parts = 1 + in.pick(3);
        std::string line, expected;
        for (unsigned p = 0; p < parts; p++) {
            std::string k = std::to_string(r) + "x" + std::to_string(p);
            Fragment f = reference(in, m, k, parts == 1);
            if (!line.empty()) line += " x ", expected += " x ";
            line += f.line;
            expected += f.expected;
        }
        bool figure = !expected.compare(0, 8, "<figure>");
        block(doc, line, figure ? expected : "<p>" + expected + "</p>");
    }
    return doc;
}

// The items of one note list as the model writes them: the list grows
// while it is written when a note's text refers to a note not used before.
std::vector<std::string> list_items(Model &m, Kind &kind, const char *prefix, const char *css)
{
    std::vector<std::string> items;
    for (size_t i = 0; i < kind.used.size(); i++) {
        std::string n = std::to_string(i + 1);
        const Used used = kind.used[i];
        std::string text = used.text, nested = used.nested;
        if (used.def >= 0) {
            const Note &note = kind.defs[used.def];
            text = note.body;
            nested = note.nested;
            if (&kind == &m.glossary)
                text = m.terms[used.def] + ": <p>" + text;
            else
                text = "<p>" + text;
        } else if (&kind != &m.glossary) {
            text = "<p>" + text;
        }
        // Definition texts are not searched for terms.
        if (!nested.empty()) {
            char opener = nested[1];
            std::string l = nested.substr(2, nested.size() - 3);
            text += " ";
            if (opener == '^' || opener == '#') {
                text += note_reference(m, opener == '^', l, 0, "");
            } else if (opener == '?') {
                int def = m.glossary.table.lookup(cleaned(l, false), label(l));
                text += def >= 0 ? glossary_link(m, def, m.terms[def]) : nested;
            } else {
                int def = m.abbreviation_keys.lookup(cleaned(l, false), label(l));
                text += def >= 0 ? abbreviation_use(m, def, l) : "[\x01]";
            }
            if (used.def < 0) text += " here";
        }
        // A note whose references all went without their id (a work only
        // listed by "notcited", a note referenced only inside links) has no
        // reference to go back to.
        if (kind.used[i].cited)
            text += std::string(" <a href=\"#") + prefix + "ref:" + n +
                    "\" title=\"\x01\" class=\"reverse" + css + "\">&#160;&#8617;</a>";
        items.push_back("<li id=\"" + std::string(prefix) + ":" + n + "\">\n" + text +
                        "</p>\n</li>");
        kind.used[i].listed = true;
    }
    return items;
}

// The list of one kind holds each used note once, in order, with its text.
void check_list(const std::string &html, const char *css, const std::vector<std::string> &expected)
{
    std::string open = std::string("<div class=\"") + css + "\">";
    size_t at = html.find(open);
    if (expected.empty()) {
        if (at != std::string::npos) __builtin_trap();
        return;
    }
    if (at == std::string::npos) __builtin_trap();
    std::string list = html.substr(at, html.find("</div>", at) - at);
    std::vector<std::string> items;
    for (size_t i = list.find("<li id=\""); i != std::string::npos;
         i = list.find("<li id=\"", i + 1))
        items.push_back(list.substr(i, list.find("</li>", i) + 5 - i));
    if (items.size() != expected.size()) __builtin_trap();
    for (size_t n = 0; n < items.size(); n++)
        if (!matches(items[n].c_str(), expected[n].c_str())) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in{data, size};
    Model model;
    Document doc = build(in, model);
    char *converted = cvl_text_convert(doc.text.c_str(), EXT_NOTES | EXT_SNIPPET, OUT_HTML, 0);
    if (!converted) return 0;
    std::string html(converted);
    free(converted);

    size_t lists;
    std::vector<std::string> blocks = fuzz_support::body_blocks(html, &lists);
    if (blocks.size() != doc.blocks.size()) __builtin_trap();
    for (size_t i = 0; i < blocks.size(); i++)
        if (!matches(blocks[i].c_str(), doc.blocks[i].c_str())) __builtin_trap();
    // The lists are written in this order, each after the ones before it
    // have added their first uses.
    check_list(html, "footnotes", list_items(model, model.footnotes, "fn", "footnote"));
    check_list(html, "glossary", list_items(model, model.glossary, "gn", "glossary"));
    check_list(html, "citations", list_items(model, model.citations, "cn", "citation"));
    return 0;
}
