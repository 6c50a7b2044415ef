// Renders documents that open with a generated metadata block (keys in any
// case and spacing, with the keys that steer the export among the passed-
// through ones) and a body of headers, a metadata variable, a note and one
// quoted sentence, then checks the page against a model of the metadata
// rules: the page is complete exactly when the format, the caller or a
// passed-through key makes it so; the head holds, in order, one element per
// distinct key with its value escaped; the lang attribute is the first
// language value or the language's code; every header is offset by the base
// level (kept within 1 and 6); the quotes and the note phrases follow the
// last language and quotes-language entries; the variable writes the first
// value of its key; the footer closes the page; and no other metadata value
// reaches the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "markup/engine.h"
#include "markup/api.h"

#include "fuzz/html_escape_model.hpp"
#include "label_model.hpp"

namespace
{

using label_model::label;

struct Reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
};

const unsigned long extension_choices[] = {
    0,
    EXT_SMART,
    EXT_SMART | EXT_NOTES,
    EXT_SNIPPET,
    EXT_SMART | EXT_SNIPPET,
    EXT_COMPLETE,
    EXT_COMPATIBILITY,
    EXT_SMART | EXT_NO_LABELS,
    EXT_SMART | EXT_COMPLETE | EXT_SNIPPET,
    EXT_SMART | EXT_COMPATIBILITY,
    EXT_NOTES,
};

const short format_choices[] = {OUT_HTML, OUT_HTML,       OUT_HTML,
                                OUT_EPUB, OUT_TEXTBUNDLE, OUT_TEXTPACK};

enum value_kind { LEVEL, LANGUAGE, QUOTES, MODE, RAW_HEAD, RAW_FOOT, FREE };

struct Key {
    const char *words; // as written, words separated by single spaces
    const char *label;
    value_kind kind;
};

const Key keys[] = {
    {"Base Header Level", "baseheaderlevel", LEVEL},
    {"HTML Header Level", "htmlheaderlevel", LEVEL},
    {"XHTML Header Level", "xhtmlheaderlevel", LEVEL},
    {"EPUB Header Level", "epubheaderlevel", LEVEL},
    {"LaTeX Header Level", "latexheaderlevel", LEVEL},
    {"ODF Header Level", "odfheaderlevel", LEVEL},
    {"Language", "language", LANGUAGE},
    {"Quotes Language", "quoteslanguage", QUOTES},
    {"LaTeX Mode", "latexmode", MODE},
    {"Title", "title", FREE},
    {"CSS", "css", FREE},
    {"Author", "author", FREE},
    {"HTML Header", "htmlheader", RAW_HEAD},
    {"XHTML Header", "xhtmlheader", RAW_HEAD},
    {"HTML Footer", "htmlfooter", RAW_FOOT},
    {"BibTeX", "bibtex", FREE},
    {"Biblio Style", "bibliostyle", FREE},
    {"LaTeX Footer", "latexfooter", FREE},
    {"Transclude Base", "transcludebase", FREE},
    {"Date", "date", FREE},
    {"Key_words.v-2", "key_words.v-2", FREE},
};

const char *const level_values[] = {"",
                                    "1",
                                    "2",
                                    "3",
                                    "4",
                                    "5",
                                    "6",
                                    "0",
                                    "-1",
                                    "-10",
                                    "7",
                                    "12",
                                    "2nd",
                                    "x",
                                    "-0010",
                                    "99999999999999999999",
                                    "-99999999999999999999"};
const char *const language_values[] = {"",   "de", "DE",    "es",  "fr",  "he",  "nl",    "sv",
                                       "en", "pt", "de-CH", "d e", "Fr.", "S V", "x\"<&>"};
const char *const quotes_values[] = {"",
                                     "dutch",
                                     "nl",
                                     "French",
                                     "fr",
                                     "german",
                                     "de",
                                     "German Guillemets",
                                     "germanguillemets",
                                     "spanish",
                                     "es",
                                     "Swedish",
                                     "sv",
                                     "english",
                                     "klingon",
                                     "g-erman"};
// What may follow a language keyword: bytes that its label form drops or
// keeps.
const char *const keyword_tails[] = {"", "", "", "", "!", " ", "\xc2\xa0", ".", "\xc3\xa9", "'"};
const char *const mode_values[] = {"beamer", "memoir", "Beamer", "other"};
const char *const head_values[] = {"<script src=\"a.js\"></script>",
                                   "<style>p { color: red; }</style>", "<base href=\"/\">"};
const char *const foot_values[] = {"<script>f();</script>", "<footer>end</footer>"};

// Bytes of free values: every free value starts with "zq", which the body
// never holds.
const char *const free_pieces[] = {"a", "B",  "7", " ", "  ", "\t", "\"", "&",    "<",       ">",
                                   "'", "\\", "|", "*", "[",  "é",  "%",  "amp;", "\xc2\xa0"};

template <typename T, size_t N> const T &pick(Reader &r, const T (&items)[N])
{
    return items[r.next() % N];
}

// The written key: letters in any case, words joined by runs of blanks or
// by nothing, blanks before the colon.
std::string spell_key(Reader &r, const char *words)
{
    std::string key;
    uint8_t style = r.next();
    uint8_t cases = r.next();
    for (size_t i = 0; words[i]; i++) {
        char c = words[i];
        if (c == ' ') {
            static const char *const gaps[] = {" ", "", "  ", "\t", " \t ", "\xc2\xa0"};
            key += gaps[(style + i) % std::size(gaps)];
            continue;
        }
        if (((cases >> (i % 8)) & 1) && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (((cases >> (i % 8)) & 1) && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        key += c;
    }
    static const char *const tails[] = {"", "", " ", "  "};
    key += tails[style % std::size(tails)];
    return key;
}

// Cleaned text: blank runs become one space, leading and trailing blanks go,
// a backslash before a line end becomes a line end.
std::string cleaned(const std::string &text)
{
    std::string out;
    bool at_break = true;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!at_break) out += ' ';
            at_break = true;
        } else if (c == '\\' && i + 1 < text.size() &&
                   (text[i + 1] == '\n' || text[i + 1] == '\r')) {
            out += '\n';
            at_break = true;
        } else {
            out += c;
            at_break = false;
        }
    }
    while (!out.empty() && strchr(" \t\n\r", out.back()))
        out.pop_back();
    return out;
}

// Only spaces, tabs and no-break spaces.
bool blank(const std::string &text)
{
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == ' ' || text[i] == '\t') continue;
        if (text.compare(i, 2, "\xc2\xa0")) return false;
        i++;
    }
    return true;
}

std::string escaped(const std::string &text, bool line_breaks)
{
    std::string out;
    for (char c : text) {
        if (line_breaks && (c == '\n' || c == '\r'))
            out += "<br/>\n";
        else
            fuzz_support::append_escaped(out, c);
    }
    return out;
}

struct Entry {
    std::string key;   // label form of the key as written
    std::string value; // cleaned
};

bool is_setting(const std::string &key)
{
    static const char *const settings[] = {
        "baseheaderlevel",  "epubheaderlevel",  "htmlheaderlevel",
        "xhtmlheaderlevel", "latexheaderlevel", "odfheaderlevel",
        "language",         "latexmode",        "quoteslanguage"};
    for (const char *s : settings)
        if (key == s) return true;
    return false;
}

bool is_silent(const std::string &key)
{
    static const char *const silent[] = {
        "baseheaderlevel",  "bibliostyle", "bibtex",         "htmlfooter",     "htmlheaderlevel",
        "language",         "latexbegin",  "latexconfig",    "latexfooter",    "latexheader",
        "latexheaderlevel", "latexinput",  "latexleader",    "latexmode",      "cvlfooter",
        "cvlheader",        "odfheader",   "quoteslanguage", "transcludebase", "xhtmlheaderlevel"};
    for (const char *s : silent)
        if (key == s) return true;
    return false;
}

struct Languages {
    int language, quotes;
};

Languages language_of(const std::string &value)
{
    static const struct {
        const char *name;
        Languages codes;
    } table[] = {{"de", {2, 3}}, {"es", {1, 5}}, {"fr", {3, 2}},
                 {"he", {6, 0}}, {"nl", {4, 1}}, {"sv", {5, 6}}};
    std::string name = label(value);
    for (const auto &l : table)
        if (name == l.name) return l.codes;
    return {0, 0};
}

int quotes_of(const std::string &value)
{
    static const struct {
        const char *name;
        int code;
    } table[] = {{"dutch", 1},
                 {"nl", 1},
                 {"french", 2},
                 {"fr", 2},
                 {"german", 3},
                 {"de", 3},
                 {"germanguillemets", 4},
                 {"spanish", 5},
                 {"es", 5},
                 {"swedish", 6},
                 {"sv", 6}};
    std::string name = label(value);
    for (const auto &q : table)
        if (name == q.name) return q.code;
    return 0;
}

// Whether the page matches the expected text, where each "\x01" in the
// expectation stands for a generated asset name (36 characters).
bool matches(const char *text, size_t length, const std::string &expected)
{
    size_t at = 0;
    for (char c : expected) {
        if (c == '\x01') {
            if (length - at < 36) return false;
            for (size_t i = 0; i < 36; i++)
                if (!strchr("0123456789abcdefABCDEF-", text[at + i])) return false;
            at += 36;
        } else {
            if (at >= length || text[at] != c) return false;
            at++;
        }
    }
    return at == length;
}

std::vector<int> header_levels(const std::string &body)
{
    std::vector<int> levels;
    for (size_t i = body.find("<h"); i != std::string::npos; i = body.find("<h", i + 1)) {
        size_t j = i + 2;
        int level = 0;
        while (j < body.size() && body[j] >= '0' && body[j] <= '9' && level < 1000)
            level = level * 10 + (body[j++] - '0');
        if (j > i + 2 && j < body.size() && (body[j] == ' ' || body[j] == '>'))
            levels.push_back(level);
    }
    return levels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader r{data, size};
    unsigned long extensions = pick(r, extension_choices);
    short format = pick(r, format_choices);
    short engine_language = static_cast<short>(r.next() % 7);
    uint8_t shape = r.next();
    const std::string eol = shape & 0x80 ? "\r\n" : "\n";

    // The metadata block.
    std::string text = shape & 1 ? "---" + eol : "";
    std::vector<Entry> entries;
    size_t count = 1 + (shape >> 1) % 16;
    for (size_t n = 0; n < count; n++) {
        const Key &key = pick(r, keys);
        std::string raw;
        switch (key.kind) {
        case LEVEL:
            raw = pick(r, level_values);
            break;
        case LANGUAGE:
            raw = std::string(pick(r, language_values)) + pick(r, keyword_tails);
            break;
        case QUOTES:
            raw = std::string(pick(r, quotes_values)) + pick(r, keyword_tails);
            break;
        case MODE:
            raw = pick(r, mode_values);
            break;
        case RAW_HEAD:
            raw = pick(r, head_values);
            break;
        case RAW_FOOT:
            raw = pick(r, foot_values);
            break;
        case FREE:
            raw = "zq";
            for (size_t k = r.next() % 10; k > 0; k--)
                raw += pick(r, free_pieces);
            break;
        }
        uint8_t lines = r.next();
        // A free value may go on over lines of plain words, indented or not,
        // and end a line with a backslash to keep the line end. The first
        // entry's value is never blank so that its line is metadata. Two
        // spaces end a line with a hard break.
        if (key.kind == FREE && lines % 3 == 0) {
            static const char *const indents[] = {"", "\t", "    ", " "};
            if (lines & 8) raw += "\\";
            raw += eol + indents[(lines >> 1) % 4] + "zqmore words";
            if (lines & 16) raw += eol + indents[(lines >> 3) % 4] + "zqlast";
        }
        if (n == 0 && blank(raw)) raw = "x";
        if (lines & 128) raw += "  ";
        const char *gap = n == 0 ? " " : (lines & 32 ? "" : (lines & 64 ? "\t " : "   "));
        std::string written = spell_key(r, key.words);
        text += written + ":" + gap + raw + eol;
        entries.push_back({label(written), cleaned(raw)});
    }

    // A closing rule may end the block; then the body: headers, a metadata
    // variable, a note reference with its note, and a sentence with quotes.
    if (shape & 0x40) text += (shape & 0x20 ? "---" : "- - -") + eol;
    text += eol;
    std::vector<int> levels; // level of each header before the offset
    static const char *const words[] = {"Alpha", "Beta", "Gamma", "Delta"};
    for (size_t n = r.next() % 6; n > 0; n--) {
        uint8_t h = r.next();
        int level = 1 + h % 8;
        const char *word = words[(h >> 3) % std::size(words)];
        if (level <= 6) {
            text += std::string(static_cast<size_t>(level), '#') + " " + word + eol + eol;
        } else {
            level -= 6;
            text += word + eol + (level == 1 ? "===" : "---") + eol + eol;
        }
        levels.push_back(level);
    }
    // A metadata variable: the key's words in any case.
    std::string variable = pick(r, keys).words;
    uint8_t cases = r.next();
    for (size_t i = 0; i < variable.size(); i++)
        if (((cases >> (i % 8)) & 1) && variable[i] >= 'a' && variable[i] <= 'z') variable[i] -= 32;
    text += "Var [%" + variable + "] end." + eol + eol;
    bool notes = extensions & EXT_NOTES;
    if (notes) text += "See[^zn] here." + eol + eol;
    text += "Say \"alpha beta\" and 'gamma' now." + eol;
    if (notes) text += eol + "[^zn]: Footnote text." + eol;

    char *converted = cvl_text_convert(text.c_str(), extensions, format, engine_language);
    if (!converted) return 0;
    // The tree as written, without the line feed the conversion adds.
    const std::string page(converted, strlen(converted) - 1);
    free(converted);

    bool compatible = extensions & EXT_COMPATIBILITY;
    bool complete = format != OUT_HTML || (extensions & EXT_COMPLETE);
    if (!compatible && !(extensions & EXT_SNIPPET))
        for (const Entry &e : entries)
            complete |= !is_setting(e.key);
    const char doctype[] = "<!DOCTYPE html>\n";
    if (complete != (page.compare(0, sizeof doctype - 1, doctype) == 0)) __builtin_trap();
    if (!complete && page.find("<body") != std::string::npos) __builtin_trap();
    // Plain Markdown reads the block as text of the body.
    if (compatible) return 0;

    // The settings, in document order.
    static const Languages defaults[] = {{0, 0}, {1, 5}, {2, 3}, {3, 2}, {4, 1}, {5, 6}, {6, 0}};
    Languages state = defaults[engine_language];
    long level = -10;
    for (const Entry &e : entries) {
        const std::string &key = e.key;
        bool own = (key == "htmlheaderlevel" || key == "xhtmlheaderlevel") ? format == OUT_HTML
                   : key == "epubheaderlevel"                              ? format == OUT_EPUB
                                                                           : false;
        if ((key == "baseheaderlevel" && level == -10) || own)
            level = strtol(e.value.c_str(), nullptr, 10);
        if (key == "language") state = language_of(e.value);
        if (key == "quoteslanguage") state.quotes = quotes_of(e.value);
    }
    long base = level == -10 ? 1 : level < 1 ? 1 : level > 6 ? 6 : level;

    // The head and the end of the page: one element per distinct key, the
    // first entry of a key being the one in the table.
    std::vector<const Entry *> table;
    for (const Entry &e : entries) {
        bool seen = false;
        for (const Entry *t : table)
            seen |= t->key == e.key;
        if (!seen) table.push_back(&e);
    }
    std::string head, foot;
    bool has_language = false;
    for (const Entry *e : table) {
        const std::string &key = e->key;
        if (key == "language") {
            has_language = true;
            head = escaped(e->value, false);
        }
        if (key == "htmlfooter") foot = e->value + "\n";
    }
    static const char *const codes[] = {"en", "es", "de", "fr", "nl", "sv", "he"};
    if (!has_language) head = codes[state.language];
    head = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"" + head +
           "\">\n<head>\n\t<meta charset=\"utf-8\"/>\n";
    for (const Entry *e : table) {
        const std::string &key = e->key;
        if (key == "css")
            head += "\t<link type=\"text/css\" rel=\"stylesheet\" href=\"" +
                    (format == OUT_HTML ? escaped(e->value, false) : "assets/\x01") + "\"/>\n";
        else if (key == "title")
            head += "\t<title>" + escaped(e->value, true) + "</title>\n";
        else if (key == "htmlheader" || key == "xhtmlheader")
            head += e->value + "\n";
        else if (!is_silent(key))
            head += "\t<meta name=\"" + escaped(key, false) + "\" content=\"" +
                    escaped(e->value, false) + "\"/>\n";
    }
    head += "</head>\n<body>\n\n";
    foot += "\n\n</body>\n</html>\n";

    size_t body_start = 0, body_end = page.size();
    if (complete) {
        size_t open = page.find("<body>\n\n");
        if (open == std::string::npos || page.size() - open < foot.size()) __builtin_trap();
        body_start = open + 8;
        body_end = page.size() - foot.size();
        if (!matches(page.data(), body_start, head) ||
            page.compare(body_end, std::string::npos, foot))
            __builtin_trap();
    }
    std::string body = page.substr(body_start, body_end - body_start);

    // The variable writes the value of the first entry of its key, with
    // line breaks; an undefined one writes itself. Apart from it, no value
    // reaches the body.
    std::string written = "[%" + variable + "]";
    for (const Entry *e : table)
        if (e->key == label(variable)) written = escaped(e->value, true);
    written = "<p>Var " + written + " end.</p>";
    size_t at = body.find(written);
    if (at == std::string::npos) __builtin_trap();
    body.erase(at, written.size());
    if (body.find("zq") != std::string::npos) __builtin_trap();

    std::vector<int> expected;
    for (int l : levels)
        expected.push_back(l + static_cast<int>(base) - 1);
    if (header_levels(body) != expected) __builtin_trap();

    static const char *const quote_forms[][4] = {
        {"&#8216;", "&#8217;", "&#8220;", "&#8221;"}, {"&#8216;", "&#8217;", "&#8222;", "&#8221;"},
        {"&#39;", "&#8217;", "&#171;", "&#187;"},     {"&#8218;", "&#8216;", "&#8222;", "&#8220;"},
        {"&#8250;", "&#8249;", "&#187;", "&#171;"},   {"&#8216;", "&#8217;", "&#171;", "&#187;"},
        {"&#8217;", "&#8217;", "&#8221;", "&#8221;"},
    };
    std::string sentence = "<p>Say &quot;alpha beta&quot; and 'gamma' now.</p>";
    if (extensions & EXT_SMART) {
        const char *const *q = quote_forms[state.quotes];
        sentence = std::string("<p>Say ") + q[2] + "alpha beta" + q[3] + " and " + q[0] + "gamma" +
                   q[1] + " now.</p>";
    }
    if (body.find(sentence) == std::string::npos) __builtin_trap();

    // Note links carry the phrases of the document's language.
    static const char *const phrases[][2] = {
        {"return to body", "see footnote"},
        {"Regresar al texto", "Ver nota a pie de página"},
        {"Zum Haupttext", "Siehe Fußnote"},
        {"Retour au texte principal", "Voir note de bas de page"},
        {"Ga terug naar tekstlichaam", "Zie vootnot"},
        {"Återgå till textkroppen", "Se fotnot"},
        {"חזור/י לגוף הטקסט", "ראה/י הערה"},
    };
    const char *const *phrase = phrases[state.language];
    if (notes && (body.find(std::string("<a href=\"#fn:1\" id=\"fnref:1\" title=\"") + phrase[1] +
                            "\" class=\"footnote\"><sup>1</sup></a>") == std::string::npos ||
                  body.find(std::string("<a href=\"#fnref:1\" title=\"") + phrase[0] +
                            "\" class=\"reversefootnote\">") == std::string::npos))
        __builtin_trap();
    return 0;
}
