// Metadata keys that change the export: one table over the settings.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hand_tree_fixture.hpp"
#include "markup/extensions.h"
#include "markup/metadata_settings.h"
#include "markup/writer_state.h"

namespace
{

using corvelle_test::hand_document;
using entries = std::vector<std::pair<const char *, const char *>>;

// One table row: the metadata entries pushed in this order, the writer format and extension bits
// the state is created with, and what the state must hold afterwards. final_format differs from
// format only when a key switches the export format, as the LaTeX Mode rows do in LaTeX output.
struct settings_case {
    const char *name;
    entries metadata; // key text as written, value
    short format;
    unsigned long extensions;
    uint16_t base_header_level;
    uint16_t language;
    uint16_t quotes_language;
    uint16_t final_format;
    bool complete;
};

// The rows set out the precedence rules. A format-specific header level beats Base Header Level in
// either order, but only in its own format. Among format keys the later one wins. The first Base
// Header Level wins. Values below one ("-10", "-1", "none") give 1, and 70000 is capped at 6.
// EXT_COMPATIBILITY and EXT_SKIP_METADATA leave every default in place. Title and BibTeX set
// EXT_COMPLETE, except in a snippet.
const settings_case settings_cases[] = {
    {"base_level", {{"Base Header Level", "2"}}, OUT_HTML, 0, 2, 0, 0, OUT_HTML, false},
    {"base_level_in_latex", {{"Base Header Level", "2"}}, OUT_LATEX, 0, 2, 0, 0, OUT_LATEX, false},
    {"html_level_wins_in_html",
     {{"HTML Header Level", "3"}, {"Base Header Level", "2"}},
     OUT_HTML,
     0,
     3,
     0,
     0,
     OUT_HTML,
     false},
    {"html_level_after_base",
     {{"Base Header Level", "2"}, {"HTML Header Level", "3"}},
     OUT_HTML,
     0,
     3,
     0,
     0,
     OUT_HTML,
     false},
    {"html_level_ignored_in_latex",
     {{"HTML Header Level", "3"}, {"Base Header Level", "2"}},
     OUT_LATEX,
     0,
     2,
     0,
     0,
     OUT_LATEX,
     false},
    {"xhtml_level", {{"XHTML Header Level", "4"}}, OUT_HTML, 0, 4, 0, 0, OUT_HTML, false},
    {"epub_level", {{"EPUB Header Level", "2"}}, OUT_EPUB, 0, 2, 0, 0, OUT_EPUB, false},
    {"odf_level", {{"ODF Header Level", "3"}}, OUT_ODT, 0, 3, 0, 0, OUT_ODT, false},
    {"latex_level_in_memoir",
     {{"LaTeX Header Level", "2"}},
     OUT_MEMOIR,
     0,
     2,
     0,
     0,
     OUT_MEMOIR,
     false},
    {"later_format_key_wins",
     {{"HTML Header Level", "2"}, {"XHTML Header Level", "4"}},
     OUT_HTML,
     0,
     4,
     0,
     0,
     OUT_HTML,
     false},
    {"first_base_wins",
     {{"Base Header Level", "3"}, {"Base Header Level", "2"}},
     OUT_HTML,
     0,
     3,
     0,
     0,
     OUT_HTML,
     false},
    {"base_minus_ten_is_unset",
     {{"Base Header Level", "-10"}},
     OUT_HTML,
     0,
     1,
     0,
     0,
     OUT_HTML,
     false},
    {"base_minus_one_does_not_wrap",
     {{"Base Header Level", "-1"}},
     OUT_HTML,
     0,
     1,
     0,
     0,
     OUT_HTML,
     false},
    {"base_zero_is_one", {{"Base Header Level", "none"}}, OUT_HTML, 0, 1, 0, 0, OUT_HTML, false},
    {"base_huge_is_capped",
     {{"Base Header Level", "70000"}},
     OUT_HTML,
     0,
     6,
     0,
     0,
     OUT_HTML,
     false},
    {"language_de", {{"Language", "DE"}}, OUT_HTML, 0, 1, 2, 3, OUT_HTML, false},
    {"language_other", {{"Language", "de-CH"}}, OUT_HTML, 0, 1, 0, 0, OUT_HTML, false},
    {"language_he", {{"Language", "he"}}, OUT_HTML, 0, 1, 6, 0, OUT_HTML, false},
    {"language_sv", {{"Language", "sv"}}, OUT_HTML, 0, 1, 5, 6, OUT_HTML, false},
    {"quotes_after_language",
     {{"Language", "fr"}, {"Quotes Language", "German Guillemets"}},
     OUT_HTML,
     0,
     1,
     3,
     4,
     OUT_HTML,
     false},
    {"language_overrides_earlier_quotes",
     {{"Quotes Language", "dutch"}, {"Language", "es"}},
     OUT_HTML,
     0,
     1,
     1,
     5,
     OUT_HTML,
     false},
    {"quotes_unknown", {{"Quotes Language", "klingon"}}, OUT_HTML, 0, 1, 0, 0, OUT_HTML, false},
    {"latex_mode_beamer", {{"LaTeX Mode", "Beamer"}}, OUT_LATEX, 0, 1, 0, 0, OUT_BEAMER, false},
    {"latex_mode_memoir", {{"LaTeX Mode", "memoir"}}, OUT_LATEX, 0, 1, 0, 0, OUT_MEMOIR, false},
    {"latex_mode_in_html", {{"LaTeX Mode", "memoir"}}, OUT_HTML, 0, 1, 0, 0, OUT_HTML, false},
    {"title_completes", {{"Title", "x"}}, OUT_HTML, 0, 1, 0, 0, OUT_HTML, true},
    {"title_in_snippet", {{"Title", "x"}}, OUT_HTML, EXT_SNIPPET, 1, 0, 0, OUT_HTML, false},
    {"bibtex_completes", {{"BibTeX", "refs.bib"}}, OUT_LATEX, 0, 1, 0, 0, OUT_LATEX, true},
    {"compatibility_ignores_all",
     {{"Base Header Level", "2"}, {"Title", "x"}},
     OUT_HTML,
     EXT_COMPATIBILITY,
     1,
     0,
     0,
     OUT_HTML,
     false},
    {"skip_metadata_ignores_all",
     {{"Language", "de"}, {"Title", "x"}},
     OUT_HTML,
     EXT_SKIP_METADATA,
     1,
     0,
     0,
     OUT_HTML,
     false},
};

// The fixture holds no state of its own; INSTANTIATE_TEST_SUITE_P turns each settings_cases row
// into one instance.
class MetadataSettings : public testing::TestWithParam<settings_case>
{
};

TEST_P(MetadataSettings, ApplyToTheState)
{
    const settings_case &c = GetParam();
    // The source is empty because the metadata is never parsed. Entries go straight onto the
    // engine's metadata stack, so only the row's extension bits matter here.
    hand_document doc("", c.extensions);
    for (const auto &[key, value] : c.metadata) {
        // The key span runs from 0 to strlen(key) over the key string itself. The lookup test
        // below shows that such an entry is then found both by its label form and by its cleaned
        // key.
        cvl_meta *meta = cvl_meta_create(key, 0, strlen(key));
        cvl_meta_set_value(meta, value);
        stack_push(doc.engine.metadata_stack, meta);
    }
    // The state is created before the settings are applied. Rows that set nothing therefore expose
    // its defaults: header level 1, language 0, quotes language 0.
    cvl_writer_state *state = cvl_writer_state_create(&doc.engine, c.format);
    ASSERT_NE(state, nullptr);
    cvl_apply_metadata_settings(&doc.engine, state);
    EXPECT_EQ(state->base_header_level, c.base_header_level);
    EXPECT_EQ(state->language, c.language);
    EXPECT_EQ(state->quotes_language, c.quotes_language);
    EXPECT_EQ(state->format, c.final_format);
    // Only the EXT_COMPLETE bit is compared; any other extension bits in the state are not
    // checked.
    EXPECT_EQ((state->extensions & EXT_COMPLETE) != 0, c.complete);
    cvl_writer_state_destroy(state);
}

// Each row's name becomes the test name, so names must stay unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Keys, MetadataSettings, testing::ValuesIn(settings_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MetadataLookup, ByLabelFormAndCleanedKey)
{
    hand_document doc("");
    // "BibTeX" and "bibtex" differ only in case. Both read as the same key, so lookup and settings
    // each reveal which duplicate they use.
    const std::pair<const char *, const char *> entries[] = {
        {"LaTeX Footer", "foot.tex"}, {"BibTeX", "refs.bib"}, {"bibtex", "second.bib"}};
    for (const auto &[key, value] : entries) {
        cvl_meta *meta = cvl_meta_create(key, 0, strlen(key));
        cvl_meta_set_value(meta, value);
        stack_push(doc.engine.metadata_stack, meta);
    }
    cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_LATEX);
    EXPECT_STREQ(cvl_metadata_lookup(state, "LaTeX Footer"), "foot.tex");
    // "LATEXFOOTER" finds the entry but "latex footer" returns null. A multi-word key must
    // therefore be given as written in its label form.
    EXPECT_STREQ(cvl_metadata_entry_find(state, "LATEXFOOTER")->value, "foot.tex");
    EXPECT_EQ(cvl_metadata_entry_find(state, "latex footer"), nullptr)
        << "multi-word keys must come in label form";
    // Lookup stops at the first matching entry in stack order, so the later duplicate is never
    // returned here.
    EXPECT_STREQ(cvl_metadata_lookup(state, "bibtex"), "refs.bib") << "the first entry wins";
    EXPECT_EQ(cvl_metadata_lookup(state, "missing"), nullptr);

    // Applying the settings walks every entry. This gives the opposite of lookup: the last bibtex
    // value is the one that remains.
    cvl_apply_metadata_settings(&doc.engine, state);
    EXPECT_STREQ(state->bibliography, "second.bib") << "each bibtex entry replaces the last";
    cvl_writer_state_destroy(state);
}

} // namespace
