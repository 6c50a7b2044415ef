/*
 * Applies a parsed text's metadata entries to a writer state and looks entries up for the writers.
 * cvl_apply_metadata_settings walks the engine's metadata stack in document order. apply_setting
 * handles the keys that change the export (header levels, language, quotes, LaTeX variant) and
 * gathers a header level through a shared long. Every other key marks the export complete, and
 * "bibtex" also sets the bibliography. The header level is clamped and stored only after all
 * entries are read, so the order of the keys decides which level wins.
 */
#include "markup/metadata_settings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "markup/extensions.h"
#include "markup/labels.h"
#include "markup/output_formats.h"
#include "markup/writer_tables.h"

namespace
{

// Marks that no header-level key has been read yet; only while the level holds this value does
// "baseheaderlevel" count.
constexpr long unset_level = -10;

std::string label_of(const char *text)
{
    char *label = cvl_label_from_text(text ? text : "");
    std::string result = label ? label : "";
    free(label);
    return result;
}

// The value's leading decimal number, 0 when it has none. Wide enough that
// no value wraps before it is checked.
long integer_value(const char *value)
{
    // Parsing stops at the first non-digit: "3rd" gives 3 and "none" gives 0, which the clamp
    // below later lifts to 1.
    return value ? strtol(value, nullptr, 10) : 0;
}

struct language_codes {
    const char *name;
    uint16_t language;
    uint16_t quotes;
};

// Each language also sets a quotation style; "he" keeps English quotes.
constexpr language_codes languages[] = {
    {"de", CVL_LANG_GERMAN, CVL_QUOTES_GERMAN}, {"es", CVL_LANG_SPANISH, CVL_QUOTES_SPANISH},
    {"fr", CVL_LANG_FRENCH, CVL_QUOTES_FRENCH}, {"he", CVL_LANG_HEBREW, CVL_QUOTES_ENGLISH},
    {"nl", CVL_LANG_DUTCH, CVL_QUOTES_DUTCH},   {"sv", CVL_LANG_SWEDISH, CVL_QUOTES_SWEDISH},
};

struct quotes_code {
    const char *name;
    uint16_t quotes;
};

constexpr quotes_code quote_styles[] = {
    {"dutch", CVL_QUOTES_DUTCH},
    {"nl", CVL_QUOTES_DUTCH},
    {"french", CVL_QUOTES_FRENCH},
    {"fr", CVL_QUOTES_FRENCH},
    {"german", CVL_QUOTES_GERMAN},
    {"de", CVL_QUOTES_GERMAN},
    {"germanguillemets", CVL_QUOTES_GERMAN_GUILLEMETS},
    {"spanish", CVL_QUOTES_SPANISH},
    {"es", CVL_QUOTES_SPANISH},
    {"swedish", CVL_QUOTES_SWEDISH},
    {"sv", CVL_QUOTES_SWEDISH},
};

void set_language(cvl_writer_state *state, const char *value)
{
    std::string name = label_of(value);
    // Reset first, so a name that is not in the table falls back to English.
    state->language = CVL_LANG_ENGLISH;
    state->quotes_language = CVL_QUOTES_ENGLISH;
    for (const language_codes &l : languages) {
        if (name == l.name) {
            state->language = l.language;
            state->quotes_language = l.quotes;
        }
    }
}

void set_quotes_language(cvl_writer_state *state, const char *value)
{
    std::string name = label_of(value);
    state->quotes_language = CVL_QUOTES_ENGLISH;
    for (const quotes_code &q : quote_styles)
        if (name == q.name) state->quotes_language = q.quotes;
}

void set_latex_mode(cvl_writer_state *state, const char *value)
{
    std::string mode = label_of(value);
    // Any other mode leaves the format as it is; apply_setting calls this only for plain LaTeX
    // output.
    if (mode == "beamer") state->format = OUT_BEAMER;
    if (mode == "memoir") state->format = OUT_MEMOIR;
}

bool format_is_latex(uint16_t format)
{
    return format == OUT_LATEX || format == OUT_BEAMER || format == OUT_MEMOIR;
}

// Applies one setting key; false when the key is no setting, so that it
// counts as document metadata.
bool apply_setting(cvl_writer_state *state, const cvl_meta *meta, long *level)
{
    const std::string key = meta->key ? meta->key : "";
    const char *value = meta->value;
    if (key == "baseheaderlevel") {
        // A format's own key overwrites the level whenever it matches, while the base key writes
        // only into an unset level: with HTML output, "htmlheaderlevel: 2" wins over
        // "baseheaderlevel: 3" in either order.
        if (*level == unset_level) *level = integer_value(value);
    } else if (key == "epubheaderlevel") {
        if (state->format == OUT_EPUB) *level = integer_value(value);
    } else if (key == "htmlheaderlevel" || key == "xhtmlheaderlevel") {
        if (state->format == OUT_HTML) *level = integer_value(value);
    } else if (key == "latexheaderlevel") {
        if (format_is_latex(state->format)) *level = integer_value(value);
    } else if (key == "odfheaderlevel") {
        if (state->format == OUT_FODT || state->format == OUT_ODT) *level = integer_value(value);
    } else if (key == "language") {
        set_language(state, value);
    } else if (key == "latexmode") {
        if (state->format == OUT_LATEX) set_latex_mode(state, value);
    } else if (key == "quoteslanguage") {
        set_quotes_language(state, value);
    } else {
        return false;
    }
    return true;
}

} // namespace

cvl_meta *cvl_metadata_entry_find(cvl_writer_state *state, const char *key)
{
    if (!state || !key) return nullptr;
    char *cleaned = cvl_text_clean(key, true);
    cvl_meta *meta = cvl_meta_table_find(state->meta, cleaned);
    free(cleaned);
    return meta;
}

const char *cvl_metadata_lookup(cvl_writer_state *state, const char *key)
{
    if (!state || !key) return nullptr;
    cvl_meta *meta = cvl_meta_table_find(state->meta, label_of(key).c_str());
    return meta ? meta->value : nullptr;
}

void cvl_apply_metadata_settings(cvl_engine *engine, cvl_writer_state *state)
{
    if (!engine || !state) return;
    if (state->extensions & (EXT_SKIP_METADATA | EXT_COMPATIBILITY)) return;
    stack *entries = engine->metadata_stack;
    if (!entries || entries->count == 0) return;

    long level = unset_level;
    for (size_t i = 0; i < entries->count; i++) {
        const cvl_meta *meta = static_cast<const cvl_meta *>(entries->items[i]);
        if (!meta || apply_setting(state, meta, &level)) continue;
        // Only keys that are not settings reach here; a later "bibtex" entry frees and replaces
        // the bibliography of an earlier one.
        if (meta->key && strcmp(meta->key, "bibtex") == 0) {
            free(state->bibliography);
            state->bibliography = meta->value ? strdup(meta->value) : nullptr;
        }
        // Any key that is not a setting, "bibtex" included, makes the export a complete document.
        if (!(state->extensions & EXT_SNIPPET)) state->extensions |= EXT_COMPLETE;
    }

    if (level != unset_level) {
        // Levels below 1 or above the deepest header make no header level:
        // keep them in range rather than let them wrap in the 16-bit field.
        if (level < 1) level = 1;
        // For example, 0 or a negative value becomes 1, and 9 becomes 6.
        if (level > CVL_MAX_BASE_HEADER_LEVEL) level = CVL_MAX_BASE_HEADER_LEVEL;
        state->base_header_level = static_cast<uint16_t>(level);
    }
}
