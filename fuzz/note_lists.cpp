// Builds documents of footnote, citation and glossary definitions (texts of
// several paragraphs, a quoted paragraph, references to other notes) placed
// among paragraphs that refer to them (defined or made inline, used once or
// twice, citations with a locator), in a random language and with or without
// random footnote ids, and checks the whole HTML against a model: every
// reference element, and each note list with its items in order of first
// use, each note's text, the back-reference in the paragraph that ends the
// note's paragraph count, and notes first used while a list is written
// (listed in their own list, whether it is being written, still to come or
// already written).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "markup/api.h"

#include "fuzz/input_bytes.hpp"

namespace
{

using fuzz_support::Bytes;

enum Kind { FOOTNOTE, GLOSSARY, CITATION, KINDS };

// A piece of a note's or a paragraph's text: plain words or a reference.
struct Piece {
    std::string text;
    int ref = -1;     // index into Model::refs
    std::string html; // what the words write when it differs from them
};

Piece words(const std::string &text, const std::string &html = {})
{
    return {text, -1, html};
}

Piece reference_piece(int ref)
{
    return {{}, ref, {}};
}

struct Para {
    std::vector<Piece> pieces;
    bool quoted = false;
};

struct Ref {
    Kind kind;
    std::string key;            // f0, c1 or a term; for an inline glossary entry its term
    std::string locator;        // a citation's locator, or ""
    bool inline_text = false;   // "[^words]" or "[?(Term) words]"
    std::vector<Piece> content; // the words of such a reference
};

struct Note {
    std::vector<Para> paras;
    int number = -1;
};

struct Used {
    bool defined;
    std::string key;         // a defined note's key; a glossary entry's term
    std::vector<Para> paras; // the text of a note made inline
};

const char *const terms[] = {"Kappa", "Sigma", "Omega", "R&D"};

std::string escaped(const std::string &text)
{
    std::string out;
    for (char c : text)
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
    return out;
}

struct Model {
    std::vector<Ref> refs;
    std::map<std::string, Note> defs[KINDS];
    std::vector<Used> used[KINDS];
    unsigned language = 0;
    bool random_ids = false;
};

// Back-reference, footnote, citation and glossary titles by language.
const char *const phrases[7][4] = {
    {"return to body", "see footnote", "see citation", "see glossary"},
    {"Regresar al texto", "Ver nota a pie de página", "Ver referencia", "Ver glosario"},
    {"Zum Haupttext", "Siehe Fußnote", "Siehe Zitat", "Siehe Glossar"},
    {"Retour au texte principal", "Voir note de bas de page", "Voir citation", "Voir glossaire"},
    {"Ga terug naar tekstlichaam", "Zie vootnot", "Zie citaat", "Zie woordenlijst"},
    {"Återgå till textkroppen", "Se fotnot", "Se citat", "Se ordlista"},
    {"חזור/י לגוף הטקסט", "ראה/י הערה", "ראה/י ציטוט", "ראה/י מילון מונחים"}};

const char *const prefixes[KINDS] = {"fn", "gn", "cn"};
const char *const classes[KINDS] = {"footnote", "glossary", "citation"};
const char *const list_classes[KINDS] = {"footnotes", "glossary", "citations"};
const unsigned reference_phrase[KINDS] = {1, 3, 2};

// A footnote's anchor id; with random ids "\x02" n "\x03" stands for the
// digits that footnote n must get wherever it is named.
std::string anchor(const Model &m, Kind kind, int n)
{
    std::string ns = std::to_string(n);
    return kind == FOOTNOTE && m.random_ids ? "\x02" + ns + "\x03" : ns;
}

std::string source_of(const Model &m, const std::vector<Piece> &pieces);

std::string source_of(const Model &m, const Ref &r)
{
    if (r.kind == GLOSSARY)
        return r.inline_text ? "[?(" + r.key + ") " + source_of(m, r.content) + "]"
                             : "[?" + r.key + "]";
    std::string opener = r.kind == FOOTNOTE ? "[^" : "[#";
    std::string s = opener + (r.inline_text ? source_of(m, r.content) : r.key) + "]";
    return r.locator.empty() ? s : "[" + r.locator + "]" + s;
}

std::string source_of(const Model &m, const std::vector<Piece> &pieces)
{
    std::string s;
    for (const Piece &p : pieces)
        s += p.ref < 0 ? p.text : source_of(m, m.refs[p.ref]);
    return s;
}

std::string written(Model &m, const std::vector<Piece> &pieces);

// The element a reference writes, numbering its note on first use: a
// defined note by its key, else a note made from the reference itself.
std::string written(Model &m, int index)
{
    const Ref r = m.refs[index];
    auto def = r.inline_text ? m.defs[r.kind].end() : m.defs[r.kind].find(r.key);
    std::vector<Used> &used = m.used[r.kind];
    bool first = true;
    int n;
    if (def != m.defs[r.kind].end()) {
        first = def->second.number < 0;
        if (first) {
            used.push_back({true, r.key, {}});
            def->second.number = static_cast<int>(used.size());
        }
        n = def->second.number;
    } else if (r.kind == GLOSSARY && !r.inline_text) {
        return "[?" + escaped(r.key) + "]";
    } else {
        // The reference's own words form the note's text.
        Para text;
        text.pieces = r.inline_text ? r.content : std::vector<Piece>{words(r.key)};
        used.push_back({false, r.key, {text}});
        n = static_cast<int>(used.size());
    }
    std::string id = anchor(m, r.kind, n);
    std::string s = "<a href=\"#" + std::string(prefixes[r.kind]) + ":" + id + "\"";
    if (first) s += " id=\"" + std::string(prefixes[r.kind]) + "ref:" + id + "\"";
    s += " title=\"" + std::string(phrases[m.language][reference_phrase[r.kind]]) + "\" class=\"" +
         classes[r.kind] + "\">";
    std::string ns = std::to_string(n);
    if (r.kind == FOOTNOTE) return s + "<sup>" + ns + "</sup></a>";
    if (r.kind == GLOSSARY) return s + escaped(r.key) + "</a>";
    return s + "(" + (r.locator.empty() ? "" : r.locator + ", ") + ns + ")</a>";
}

std::string written(Model &m, const std::vector<Piece> &pieces)
{
    std::string s;
    for (const Piece &p : pieces)
        s += p.ref >= 0 ? written(m, p.ref) : p.html.empty() ? p.text : p.html;
    return s;
}

// One list item's text: its paragraphs in order, the one that brings the
// count of the note's own (unquoted) paragraphs to zero holding the
// back-reference.
std::string note_text(Model &m, Kind kind, int n, const std::vector<Para> &paras)
{
    int left = 0;
    for (const Para &p : paras)
        left += !p.quoted;
    std::string id = anchor(m, kind, n);
    std::string out;
    for (size_t i = 0; i < paras.size(); i++) {
        if (i) out += "\n\n";
        std::string p = "<p>" + written(m, paras[i].pieces);
        if (--left == 0)
            p += " <a href=\"#" + std::string(prefixes[kind]) + "ref:" + id + "\" title=\"" +
                 phrases[m.language][0] + "\" class=\"reverse" + classes[kind] +
                 "\">&#160;&#8617;</a>";
        p += "</p>";
        out += paras[i].quoted ? "<blockquote>\n" + p + "\n</blockquote>" : p;
    }
    return out;
}

// One list item: its anchor, a glossary entry's term, and the note's text.
std::string note_item(Model &m, Kind kind, size_t i)
{
    int n = static_cast<int>(i + 1);
    const Used u = m.used[kind][i];
    const std::vector<Para> &paras = u.defined ? m.defs[kind].at(u.key).paras : u.paras;
    std::string out =
        "<li id=\"" + std::string(prefixes[kind]) + ":" + anchor(m, kind, n) + "\">\n";
    if (kind == GLOSSARY) out += escaped(u.key) + ": ";
    return out + note_text(m, kind, n, paras) + "\n</li>\n\n";
}

// The lists in their fixed order. A list grows while it is written when a
// note's text first uses a note of the same kind; a list already written
// grows when a later list's note first uses one of its kind, so the lists
// are written again, each from where it stopped, until none grows.
std::string note_lists(Model &m)
{
    std::string items[KINDS];
    size_t listed[KINDS] = {};
    for (bool grew = true; grew;) {
        grew = false;
        for (Kind kind : {FOOTNOTE, GLOSSARY, CITATION})
            for (; listed[kind] < m.used[kind].size(); listed[kind]++, grew = true)
                items[kind] += note_item(m, kind, listed[kind]);
    }
    std::string out;
    for (Kind kind : {FOOTNOTE, GLOSSARY, CITATION})
        if (!items[kind].empty())
            out += "\n\n<div class=\"" + std::string(list_classes[kind]) + "\">\n<hr />\n<ol>\n\n" +
                   items[kind] + "</ol>\n</div>";
    return out;
}

std::string word(Bytes &in, const std::string &stem)
{
    return stem + std::to_string(in.pick(10));
}

std::string note_key(Bytes &in, Kind kind)
{
    if (kind == GLOSSARY) return terms[in.pick(4)];
    return (kind == FOOTNOTE ? "f" : "c") + std::to_string(in.pick(4));
}

// A reference; nested tells that it sits inside a reference's own words,
// where only plain references by key are made.
int reference(Bytes &in, Model &m, bool nested)
{
    Ref r;
    r.kind = static_cast<Kind>(in.pick(KINDS));
    r.key = note_key(in, r.kind);
    unsigned form = nested ? 0 : in.pick(4);
    if (form == 1 && r.kind == CITATION) r.locator = word(in, "p");
    if (form >= 2 && r.kind != CITATION) {
        r.inline_text = true;
        r.content.push_back(words(word(in, "i")));
        if (form == 3) {
            r.content.push_back(words(" "));
            r.content.push_back(reference_piece(reference(in, m, true)));
            std::string e = word(in, "e");
            r.content.push_back(words(" *" + e + "*", " <em>" + e + "</em>"));
        }
    }
    m.refs.push_back(r);
    return static_cast<int>(m.refs.size() - 1);
}

// Words with up to two references between them.
std::vector<Piece> pieces(Bytes &in, Model &m, const std::string &stem, unsigned most)
{
    std::vector<Piece> out{words(word(in, stem))};
    unsigned count = in.pick(most + 1);
    for (unsigned i = 0; i < count; i++) {
        out.push_back(words(" "));
        out.push_back(reference_piece(reference(in, m, false)));
        if (!in.pick(4)) {
            std::string e = word(in, "e");
            out.push_back(words(" *" + e + "*", " <em>" + e + "</em>"));
        } else if (in.pick(2)) {
            out.push_back(words(" " + word(in, "x")));
        } else if (in.pick(2)) { // marks that pair nowhere: inside words, before prices
            out.push_back(words(" " + word(in, "s") + "_" + word(in, "u") + "_v $1 and $2"));
        }
    }
    return out;
}

// A definition's source: its first paragraph on the label line, further
// ones indented after blank lines, quoted ones never two in a row.
std::string definition(Bytes &in, Model &m, Kind kind, const std::string &key)
{
    static const char *const openers[KINDS] = {"[^", "[?", "[#"};
    Note note;
    unsigned paras = kind == CITATION ? 1 : 1 + in.pick(3);
    std::string source;
    for (unsigned i = 0; i < paras; i++) {
        Para p;
        p.quoted = i > 0 && !note.paras.back().quoted && !in.pick(3);
        p.pieces = pieces(in, m, std::string(classes[kind]).substr(0, 1) + "b", 1);
        // A second line: lazy after the label line, else indented like the first.
        if (!in.pick(3)) {
            std::string w = word(in, "l");
            std::string indent = i == 0 ? "" : p.quoted ? "    > " : "    ";
            p.pieces.push_back(words("\n" + indent + w, "\n" + w));
        }
        std::string text = source_of(m, p.pieces);
        source += i == 0 ? std::string(openers[kind]) + key + "]: " + text
                         : "\n\n    " + std::string(p.quoted ? "> " : "") + text;
        note.paras.push_back(p);
    }
    m.defs[kind][key] = note;
    return source;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const languages[] = {"en", "es", "de", "fr", "nl", "sv", "he"};
    Bytes in{data, size};
    Model m;
    std::vector<std::string> blocks;

    // Metadata: the language sets the phrases and the lang attribute; any
    // other key makes the page complete unless it is a snippet.
    std::string metadata, head, foot;
    // The caller's language holds unless the metadata names one.
    unsigned engine_language = in.pick(7), language = in.pick(8);
    m.language = engine_language;
    if (language < 7) {
        m.language = language;
        metadata += "language: " + std::string(languages[language]) + "\n";
    }
    bool titled = in.pick(2), authored = !in.pick(3), footed = !in.pick(3);
    if (titled) {
        std::string t = word(in, "t");
        metadata += "title: Notes  " + t + "\n"; // the value is cleaned
        head += "\t<title>Notes " + t + "</title>\n";
    }
    if (authored) {
        metadata += "author: Ann \"Bo\"\n";
        head += "\t<meta name=\"author\" content=\"Ann &quot;Bo&quot;\"/>\n";
    }
    if (footed) {
        metadata += "htmlfooter: <i>end</i>\n";
        foot = "<i>end</i>\n";
    }
    bool snippet = in.pick(2);
    bool complete = !snippet && (titled || authored || footed);
    if (!metadata.empty()) blocks.push_back(metadata.substr(0, metadata.size() - 1));
    m.random_ids = in.pick(3) == 0;

    // Definitions first in the model, so that every one is known before the
    // body is written; in the text they stand among the paragraphs.
    std::vector<std::string> definitions;
    unsigned count = in.pick(8);
    for (unsigned d = 0; d < count; d++) {
        Kind kind = static_cast<Kind>(in.pick(KINDS));
        std::string key = note_key(in, kind);
        if (!m.defs[kind].count(key)) definitions.push_back(definition(in, m, kind, key));
    }
    // Body blocks: paragraphs, quoted paragraphs and tight bulleted lists;
    // references number in document order whatever block holds them.
    enum Form { PARAGRAPH, QUOTE, LIST };
    std::vector<std::pair<Form, std::vector<std::vector<Piece>>>> body;
    unsigned paragraphs = 1 + in.pick(6);
    for (unsigned p = 0; p < paragraphs; p++) {
        Form form = static_cast<Form>(in.pick(6) % 3 == 0 ? in.pick(3) : PARAGRAPH);
        // Lists apart only by a blank line would be one loose list.
        if (form == LIST && !body.empty() && body.back().first == LIST) form = PARAGRAPH;
        std::vector<std::vector<Piece>> lines;
        unsigned items = form == LIST ? 1 + in.pick(3) : 1;
        for (unsigned i = 0; i < items; i++)
            lines.push_back(pieces(in, m, "w", 3));
        if (form != LIST && !in.pick(3)) lines[0].push_back(words("\n" + word(in, "l")));
        body.emplace_back(form, lines);
    }

    std::string expected;
    size_t next_definition = 0;
    for (const auto &[form, lines] : body) {
        while (next_definition < definitions.size() && in.pick(2))
            blocks.push_back(definitions[next_definition++]);
        if (!expected.empty()) expected += "\n\n";
        if (form == LIST) {
            std::string source;
            expected += "<ul>";
            for (const std::vector<Piece> &item : lines) {
                source += (source.empty() ? "- " : "\n- ") + source_of(m, item);
                expected += "\n<li>" + written(m, item) + "</li>";
            }
            blocks.push_back(source);
            expected += "\n</ul>";
            continue;
        }
        blocks.push_back((form == QUOTE ? "> " : "") + source_of(m, lines[0]));
        std::string p = "<p>" + written(m, lines[0]) + "</p>";
        expected += form == QUOTE ? "<blockquote>\n" + p + "\n</blockquote>" : p;
    }
    while (next_definition < definitions.size())
        blocks.push_back(definitions[next_definition++]);
    expected += note_lists(m);
    if (complete)
        expected = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"" +
                   std::string(languages[m.language]) +
                   "\">\n<head>\n\t<meta charset=\"utf-8\"/>\n" + head + "</head>\n<body>\n\n" +
                   expected + foot + "\n\n</body>\n</html>";

    std::string text;
    for (const std::string &b : blocks)
        text += b + "\n\n";
    unsigned long extensions =
        EXT_NOTES | (snippet ? EXT_SNIPPET : 0) | (m.random_ids ? EXT_RANDOM_FOOT : 0);
    char *converted =
        cvl_text_convert(text.c_str(), extensions, OUT_HTML, static_cast<short>(engine_language));
    if (!converted) __builtin_trap();
    std::string html(converted);
    free(converted);
    while (!html.empty() && html.back() == '\n')
        html.pop_back();

    // Exact comparison, binding each random footnote id on first sight.
    std::map<std::string, std::string> ids;
    size_t h = 0;
    for (size_t e = 0; e < expected.size(); e++) {
        if (expected[e] != '\x02') {
            if (h >= html.size() || html[h++] != expected[e]) __builtin_trap();
            continue;
        }
        size_t close = expected.find('\x03', e);
        std::string n = expected.substr(e + 1, close - e - 1);
        e = close;
        size_t digits = html.find_first_not_of("0123456789", h);
        std::string id = html.substr(h, digits - h);
        h = digits;
        if (id.empty() || id.size() > 5 || id[0] == '0' || std::stoi(id) > 32000) __builtin_trap();
        if (ids.emplace(n, id).first->second != id) __builtin_trap();
    }
    if (h != html.size()) __builtin_trap();
    return 0;
}
