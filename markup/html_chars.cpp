// Escaped character output of the HTML writer, the typographic entities of
// smart typography and the titles of note links.
#include "markup/html.h"
#include "markup/html_vocabulary.hpp"
#include "markup/random.h"

// The row is the note kind listed in html.h and the column is the language code. phrase() reads
// this table and sends any language above 6 to column 0, so every uint16_t language value indexes
// inside the table.
extern "C" const char *const cvl_html_phrases[4][7] = {
    {"return to body", "Regresar al texto", "Zum Haupttext", "Retour au texte principal",
     "Ga terug naar tekstlichaam", "Återgå till textkroppen", "חזור/י לגוף הטקסט"},
    {"see footnote", "Ver nota a pie de página", "Siehe Fußnote", "Voir note de bas de page",
     "Zie vootnot", "Se fotnot", "ראה/י הערה"},
    {"see citation", "Ver referencia", "Siehe Zitat", "Voir citation", "Zie citaat", "Se citat",
     "ראה/י ציטוט"},
    {"see glossary", "Ver glosario", "Siehe Glossar", "Voir glossaire", "Zie woordenlijst",
     "Se ordlista", "ראה/י מילון מונחים"},
};

namespace corvelle_html
{

// Rows: opening single, closing single, opening double, closing double;
// columns: the quotes-language codes.
static const char *const quote_entities[4][7] = {
    {"&#8216;", "&#8216;", "&#39;", "&#8218;", "&#8250;", "&#8216;", "&#8217;"},
    {"&#8217;", "&#8217;", "&#8217;", "&#8216;", "&#8249;", "&#8217;", "&#8217;"},
    {"&#8220;", "&#8222;", "&#171;", "&#8222;", "&#187;", "&#171;", "&#8221;"},
    {"&#8221;", "&#8221;", "&#187;", "&#8220;", "&#171;", "&#187;", "&#8221;"},
};

// The role picks the row and the quotes language picks the column. A language code above 6 uses
// column 0 instead of reading past the seven columns.
const char *quote_entity(quote_role role, uint16_t quotes_language)
{
    return quote_entities[role][quotes_language <= 6 ? quotes_language : 0];
}

const char *phrase(int index, const cvl_writer_state *state)
{
    return cvl_html_phrases[index][state->language <= 6 ? state->language : 0];
}

} // namespace corvelle_html

using namespace corvelle_html;

extern "C" void cvl_html_print_char(DString *out, int ch, bool obfuscate, bool line_breaks)
{
    if (!out) return;
    switch (ch) {
    // Each line-end byte is handled on its own, so a CRLF pair gives two <br/> breaks when
    // line_breaks is set.
    case '\n':
    case '\r':
        if (line_breaks)
            d_string_append(out, "<br/>\n");
        else
            d_string_append_char(out, static_cast<char>(ch));
        return;
    case '"':
        d_string_append(out, "&quot;");
        return;
    case '&':
        d_string_append(out, "&amp;");
        return;
    case '<':
        d_string_append(out, "&lt;");
        return;
    case '>':
        d_string_append(out, "&gt;");
        return;
    default:
        break;
    }
    // Only bytes 0 to 127 pass this test. A UTF-8 byte such as 0xC3 arrives as -61, and -61 & 0x7F
    // is 61, so multibyte characters are appended unchanged and never split into per-byte
    // references. For 'a' (97) the random bit picks either &#x61; or &#97;.
    if (obfuscate && ch == (ch & 0x7F)) {
        if (cvl_rng_next() & 1)
            d_string_append_format(out, "&#x%x;", ch);
        else
            d_string_append_format(out, "&#%d;", ch);
        return;
    }
    d_string_append_char(out, static_cast<char>(ch));
}

extern "C" void cvl_html_print_text(DString *out, const char *text, bool obfuscate,
                                    bool line_breaks)
{
    if (!text) return;
    for (const char *p = text; *p; p++)
        cvl_html_print_char(out, static_cast<signed char>(*p), obfuscate, line_breaks);
}

extern "C" void cvl_html_print_smart(DString *out, uint16_t type, cvl_writer_state *state)
{
    if (!out || !state) return;
    switch (type) {
    case TOKEN_MARK_APOSTROPHE:
        d_string_append(out, "&#8217;");
        return;
    case TOKEN_MARK_DASH_EM:
        d_string_append(out, "&#8212;");
        return;
    case TOKEN_MARK_DASH_EN:
        d_string_append(out, "&#8211;");
        return;
    case TOKEN_MARK_ELLIPSIS:
        d_string_append(out, "&#8230;");
        return;
    // The four quote types map in order onto the rows of quote_entities, because type minus 160 is
    // the role. For example, 162 gives role 2, the opening double row.
    case 160:
    case 161:
    case 162:
    case 163:
        d_string_append(out,
                        quote_entity(static_cast<quote_role>(type - 160), state->quotes_language));
        return;
    default:
        return;
    }
}
