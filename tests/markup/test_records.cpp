/*
 * Tests the records built from a document: metadata entries, notes and assets. A meta entry takes
 * a lower-cased, space-free key from a source range and gets its value later through
 * cvl_meta_set_value. A note derives its key forms from a hand-built label token. It either
 * borrows a paragraph or wraps other content in a paragraph of its own. Assets get a UUID file
 * name and sit in a table keyed by URL. The create, destroy and setter calls are also made with
 * null, which the tests expect to be tolerated.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "markup/asset.h"
#include "markup/meta.h"
#include "markup/note.h"

namespace
{

TEST(Meta, KeyIsTheLabelFormAndValueIsCleaned)
{
    const char source[] = "Base Header Level: 2\nC\0SS: a.css";
    // 17 characters cover "Base Header Level"; the key drops the spaces and lowers the letters.
    cvl_meta *meta = cvl_meta_create(source, 0, 17);
    ASSERT_NE(meta, nullptr);
    EXPECT_STREQ(meta->key, "baseheaderlevel");
    EXPECT_EQ(meta->value, nullptr);
    EXPECT_EQ(meta->start, 0u);
    // Setting the value trims both ends, collapses the double space and drops the line end, so "
    // Two  Words \n" becomes "Two Words".
    cvl_meta_set_value(meta, "  Two  Words \n");
    EXPECT_STREQ(meta->value, "Two Words");
    cvl_meta_set_value(meta, nullptr); // keeps the value
    EXPECT_STREQ(meta->value, "Two Words");
    cvl_meta_set_value(meta, "x");
    EXPECT_STREQ(meta->value, "x");
    cvl_meta_destroy(meta);

    // The second line starts at offset 21 and runs 11 characters, the embedded NUL included; the
    // key keeps the colon and the value text but loses the NUL, the space and the capitals.
    meta = cvl_meta_create(source, 21, sizeof source - 1 - 21); // the NUL is dropped
    EXPECT_STREQ(meta->key, "css:a.css");
    EXPECT_EQ(meta->start, 21u);
    cvl_meta_destroy(meta);

    EXPECT_EQ(cvl_meta_create(nullptr, 0, 1), nullptr);
    cvl_meta_destroy(nullptr);
    cvl_meta_set_value(nullptr, "x");
}

// "[^Note A]" as a footnote bracket pair (109) with its two markers.
token *footnote_label(size_t start)
{
    // The pair spans 9 characters: the 2-character opener "[^", the 6-character text "Note A" and
    // a 1-character closer.
    token *pair = token_create(TOKEN_SPAN_BRACKET_FOOTNOTE, start, 9);
    token *open = token_create(TOKEN_MARK_BRACKET_FOOTNOTE_LEFT, start, 2);
    token *close = token_create(TOKEN_MARK_BRACKET_RIGHT, start + 8, 1);
    token_add_child(pair, open);
    token_add_child(pair, token_create(TOKEN_TEXT, start + 2, 6));
    token_add_child(pair, close);
    // The markers are partnered both ways, as after a match.
    open->partner = close;
    close->partner = open;
    return pair;
}

TEST(Note, KeysFromTheLabel)
{
    const char *source = "[^Note A]";
    token *label = footnote_label(0);
    // The last argument chooses a lower-cased clean form: true gives "^note a" and false gives
    // "^Note A". The label form drops the caret and the space as well.
    cvl_note *note = cvl_note_create(source, label, nullptr, true);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->label, label);
    EXPECT_STREQ(note->clean_form, "^note a");
    EXPECT_STREQ(note->label_form, "notea");
    EXPECT_EQ(note->content, nullptr);
    // A new note is unnumbered, which shows as the largest size_t.
    EXPECT_EQ(note->number, static_cast<size_t>(-1));
    EXPECT_FALSE(note->owns_content);
    cvl_note_destroy(note);

    note = cvl_note_create(source, label, nullptr, false);
    EXPECT_STREQ(note->clean_form, "^Note A");
    cvl_note_destroy(note);

    note = cvl_note_create(source, nullptr, nullptr, true);
    EXPECT_EQ(note->clean_form, nullptr);
    EXPECT_EQ(note->label_form, nullptr);
    cvl_note_destroy(note);
    // The notes did not own the label, so the test destroys it after them.
    token_destroy(label);
    cvl_note_destroy(nullptr);
}

TEST(Note, ParagraphContentIsTakenUnchanged)
{
    token *para = token_create(TOKEN_BLOCK_PARA, 0, 3);
    cvl_note *note = cvl_note_create("abc", nullptr, para, true);
    EXPECT_EQ(note->content, para);
    EXPECT_FALSE(note->owns_content);
    cvl_note_destroy(note);
    // The note did not take ownership, so the test frees the paragraph itself.
    token_destroy(para);
}

TEST(Note, OtherContentIsTrimmedAndWrapped)
{
    // A block holding "x", then "  note text", LF, LF: the note's content
    // starts at the second token.
    const char *source = "x  note text\n\n";
    // Offsets: x at 0, blanks at 1 and 2, "note text" from 3 to 11, line ends at 12 and 13. The
    // text token starts at 1 and covers 11 characters.
    token *block = token_create(TOKEN_BLOCK_DEF_FOOTNOTE, 0, 14);
    token *text = token_create(TOKEN_TEXT, 1, 11);
    token_add_child(block, token_create(TOKEN_TEXT, 0, 1));
    token_add_child(block, text);
    token_add_child(block, token_create(TOKEN_MARK_LINE_END, 12, 1));
    token_add_child(block, token_create(TOKEN_MARK_LINE_END, 13, 1));

    cvl_note *note = cvl_note_create(source, nullptr, text, false);
    ASSERT_NE(note->content, nullptr);
    EXPECT_TRUE(note->owns_content);
    EXPECT_EQ(note->content->type, TOKEN_BLOCK_PARA);
    EXPECT_EQ(note->content->child, text);
    EXPECT_EQ(text->start, 3u);     // leading blanks gone
    EXPECT_EQ(text->next, nullptr); // trailing line ends freed
    // Trimming leaves the 9 characters from offset 3, and the wrapping paragraph takes that same
    // span.
    EXPECT_EQ(note->content->start, 3u);
    EXPECT_EQ(note->content->len, 9u);
    EXPECT_EQ(block->child->tail, text); // the block's chain stays walkable

    // The note frees its paragraph only; the text stays with the tree.
    cvl_note_destroy(note);
    // After the wrapper is freed, the text is still linked into the block and is freed with it.
    EXPECT_EQ(block->child->next, text);
    token_destroy(block);
}

TEST(Note, TrailingBlankLinesGoWhateverBlanksTheyHold)
{
    // "xa" and the tokens after it: a blank line of two or more spaces is a
    // hard break (212), a tab before them stays a token (182). Every blank
    // line goes with the text's own line end; a hard break that ends the
    // text stays.
    struct Case {
        const char *source;
        // after lists the tokens that follow the text, laid end to end from offset 2; kept lists
        // the types that must still follow the text once the note is made.
        std::vector<std::pair<token_type, size_t>> after; // type and length
        std::vector<token_type> kept;
    } cases[] = {
        {"xa\n  \n\t  \n",
         {{TOKEN_MARK_LINE_END, 1},
          {TOKEN_MARK_LINE_BREAK, 3},
          {TOKEN_MARK_TAB, 1},
          {TOKEN_MARK_LINE_BREAK, 3}},
         {}},
        {"xa\n\t\n   ",
         {{TOKEN_MARK_LINE_END, 1},
          {TOKEN_MARK_TAB, 1},
          {TOKEN_MARK_LINE_END, 1},
          {TOKEN_MARK_SPACES_SHORT, 3}},
         {}},
        {"xa  \n   \n\n",
         {{TOKEN_MARK_LINE_BREAK, 3}, {TOKEN_MARK_LINE_BREAK, 4}, {TOKEN_MARK_LINE_END, 1}},
         {TOKEN_MARK_LINE_BREAK}},
    };
    for (const Case &c : cases) {
        token *block = token_create(TOKEN_BLOCK_DEF_CITATION, 0, strlen(c.source));
        token_add_child(block, token_create(TOKEN_TEXT, 0, 1));
        token *text = token_create(TOKEN_TEXT, 1, 1);
        token_add_child(block, text);
        size_t at = 2;
        for (const auto &[type, len] : c.after) {
            token_add_child(block, token_create(type, at, len));
            at += len;
        }
        cvl_note *note = cvl_note_create(c.source, nullptr, text, false);
        ASSERT_NE(note, nullptr);
        std::vector<token_type> kept;
        // Walking the text's chain to its end collects what survived; last stops on the final
        // token, which must match the tail the block records.
        token *last = text;
        for (; last->next != nullptr; last = last->next)
            kept.push_back(last->next->type);
        EXPECT_EQ(kept, c.kept) << c.source;
        EXPECT_EQ(block->child->tail, last) << c.source; // the block's chain stays walkable
        cvl_note_destroy(note);
        token_destroy(block);
    }
}

TEST(Asset, CreateGivesAUuidName)
{
    cvl_asset *asset = cvl_asset_create("images/a.png");
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->url, "images/a.png");
    ASSERT_NE(asset->stored_name, nullptr);
    // The stored name has the UUID form: 36 characters, with the version digit 4 at index 14.
    EXPECT_EQ(strlen(asset->stored_name), 36u);
    EXPECT_EQ(asset->stored_name[14], '4');
    cvl_asset_destroy(asset);
    EXPECT_EQ(cvl_asset_create(nullptr), nullptr);
    cvl_asset_destroy(nullptr);
}

TEST(AssetTable, KeyedByUrlInInsertionOrder)
{
    cvl_asset_table *table = cvl_asset_table_create();
    const char *urls[] = {"z.png", "a.png", "m.png"};
    for (const char *url : urls)
        EXPECT_TRUE(cvl_asset_table_add(table, cvl_asset_create(url)));
    cvl_asset *again = cvl_asset_create("a.png");
    EXPECT_FALSE(cvl_asset_table_add(table, again)); // one entry per url
    // A rejected duplicate stays with the caller, which destroys it.
    cvl_asset_destroy(again);

    ASSERT_EQ(cvl_asset_table_count(table), 3u);
    // Positions follow insertion order (z, a, m), not URL order.
    for (size_t i = 0; i < 3; i++)
        EXPECT_STREQ(cvl_asset_table_at(table, i)->url, urls[i]);
    EXPECT_EQ(cvl_asset_table_at(table, 3), nullptr);
    EXPECT_EQ(cvl_asset_table_find(table, "a.png"), cvl_asset_table_at(table, 1));
    // Lookup is case-sensitive.
    EXPECT_EQ(cvl_asset_table_find(table, "A.png"), nullptr);
    cvl_asset_table_destroy(table);

    EXPECT_EQ(cvl_asset_table_count(nullptr), 0u);
    EXPECT_EQ(cvl_asset_table_find(nullptr, "x"), nullptr);
    EXPECT_FALSE(cvl_asset_table_add(nullptr, nullptr));
    cvl_asset_table_destroy(nullptr);
}

} // namespace
