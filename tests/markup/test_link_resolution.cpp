// Brackets resolved against link definitions, through the definition blocks
// and the writer state's link table.
#include <gtest/gtest.h>

#include <string>

#include "hand_tree_fixture.hpp"
#include "markup/definition_blocks.h"
#include "markup/definitions.h"
#include "markup/extensions.h"
#include "markup/writer_state.h"
#include "tests/taken_string.hpp"

namespace
{

using corvelle_test::hand_document;
using test_support::take;

// consumed is how many tokens after the bracket the resolver reports as used with it. Rows expect
// 1 when "[]", "[ref]" or "(...)" follows, and 0 for a lone bracket.
struct resolution_case {
    const char *name;
    const char *definitions; // link definition lines, one block each
    const char *paragraph;   // the bracket to resolve is its first child
    unsigned long extensions;
    const char *url; // nullptr: no link
    uint16_t consumed;
    bool is_inline;
};

// case_folded finds "[foo]" from "[Foo]". In clean_key_before_label_key, both "foobar" and "foo
// bar" are defined, and "[Foo Bar]" takes the spaced key. The nested rows give no link even where
// an inner label is defined.
const resolution_case resolution_cases[] = {
    {"case_folded", "[foo]: /foo\n", "[Foo]\n", 0, "/foo", 0, false},
    {"clean_key", "[foo bar]: /spaced\n", "[Foo Bar]\n", 0, "/spaced", 0, false},
    {"label_key", "[foobar]: /joined\n", "[Foo Bar]\n", 0, "/joined", 0, false},
    {"clean_key_before_label_key", "[foobar]: /joined\n[foo bar]: /spaced\n", "[Foo Bar]\n", 0,
     "/spaced", 0, false},
    {"empty_second_bracket", "[text]: /t\n", "[text][]\n", 0, "/t", 1, false},
    {"explicit_reference", "[ref]: /r\n[text]: /t\n", "[text][ref]\n", 0, "/r", 1, false},
    {"explicit_undefined", "[text]: /t\n", "[text][nope]\n", 0, nullptr, 0, false},
    {"implicit_undefined", "[foo]: /foo\n", "[bar]\n", 0, nullptr, 0, false},
    {"nested_bracket", "[a [b] c]: /x\n[b]: /b\n", "[a [b] c]\n", 0, nullptr, 0, false},
    {"nested_footnote", "[a [^b] c]: /x\n", "[a [^b] c]\n", 0, nullptr, 0, false},
    {"inline", "", "[text](/in \"T\")\n", 0, "/in", 1, true},
    {"inline_attributes", "", "[text](/in class=big)\n", 0, "/in", 1, true},
    {"inline_attributes_compat_falls_back", "[text]: /t\n", "[text](/in class=big)\n",
     EXT_COMPATIBILITY, "/t", 0, false},
    // Words the parts leave before ")" make the pair no inline link, so
    // they are not skipped with it; the bracket may still be a reference.
    {"inline_words_left", "", "[text](/in and more words)\n", 0, nullptr, 0, false},
    {"inline_words_after_title", "", "[text](/in \"T\" -- note, here)\n", 0, nullptr, 0, false},
    {"inline_angle_address_with_blank", "", "[text](<http://u v> \"T\")\n", 0, nullptr, 0, false},
    {"inline_words_left_falls_back", "[text]: /t\n", "[text](/in class=big more)\n", 0, "/t", 0,
     false},
    {"inline_blanks_before_close", "", "[text](/in \"T\" class=big  )\n", 0, "/in", 1, true},
};

class LinkResolution : public testing::TestWithParam<resolution_case>
{
};

TEST_P(LinkResolution, ResolvesAsDefined)
{
    const resolution_case &c = GetParam();
    // The source holds the definitions, one empty line and then the paragraph, while the blocks
    // are added from the separate pieces.
    std::string text = std::string(c.definitions) + "\n" + c.paragraph;
    hand_document doc(text, c.extensions);
    std::string defs = c.definitions;
    // Cuts the definitions at each newline, keeping the newline, and adds one link-definition
    // block per line. Bytes after the last newline would add no block, so every non-empty row ends
    // its definitions with one.
    for (size_t from = 0, end; (end = defs.find('\n', from)) != std::string::npos; from = end + 1)
        doc.add_block(TOKEN_BLOCK_DEF_LINK, defs.substr(from, end + 1 - from));
    token *para = doc.add_block(TOKEN_BLOCK_PARA, c.paragraph);
    // Definitions are processed before the writer state is made, the same order LinkLookup keeps.
    // The check that follows expects one link per definition block.
    cvl_process_definitions(&doc.engine);
    EXPECT_EQ(doc.engine.link_stack->count, doc.engine.definition_block_stack->count)
        << "every definition made a link";

    cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_HTML);
    ASSERT_NE(state, nullptr);
    token *bracket = para->child;
    cvl_link *link = nullptr;
    // The starting values 99 and true show which outputs the resolver wrote. A row with no link
    // expects 99 back.
    uint16_t consumed = 99;
    bool is_inline = true;
    cvl_resolve_link(doc.source(), state, bracket, &link, &consumed, &is_inline);

    if (!c.url) {
        EXPECT_EQ(link, nullptr);
        EXPECT_EQ(consumed, 99) << "consumed is left alone without a link";
        EXPECT_EQ(bracket->child->type, TOKEN_MARK_BRACKET_LEFT) << "the brackets stay text";
        EXPECT_EQ(bracket->child->partner->type, TOKEN_MARK_BRACKET_RIGHT);
    } else {
        ASSERT_NE(link, nullptr);
        EXPECT_STREQ(link->url, c.url);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(is_inline, c.is_inline);
        EXPECT_EQ(bracket->child->type, TOKEN_CONSUMED);
        EXPECT_EQ(bracket->child->partner->type, TOKEN_CONSUMED);
    }
    // The link is freed here only when it was marked inline. With no link, is_inline may still be
    // its starting true, and destroying null is accepted.
    if (is_inline) cvl_link_destroy(link);
    cvl_writer_state_destroy(state);
}

// The row name becomes the test name, so each name must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LinkResolution, testing::ValuesIn(resolution_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The parts read from the parenthesis after "[a]" ("(null)": none found).
struct link_parts {
    std::string url, title, attributes;
};

link_parts inline_link_parts(const char *text, bool with_attributes = true)
{
    hand_document doc(text);
    // The paragraph is built from the whole source, and its second child is taken to be the
    // parenthesis after "[a]". The expectation below flags texts where that is not so.
    token *paren = doc.add_block(TOKEN_BLOCK_PARA, doc.source())->child->next;
    EXPECT_EQ(paren->type, TOKEN_SPAN_PAREN) << text;
    char *url = nullptr, *title = nullptr, *attributes = nullptr;
    // Null for the attribute slot means no attributes are read. The tests that pass false check
    // only URL and title.
    cvl_inline_link_parts(paren, doc.source(), &url, &title,
                          with_attributes ? &attributes : nullptr);
    return {take(url), take(title), take(attributes)};
}

TEST(InlineLink, PartsStopAtTheClosingParenthesis)
{
    // The attribute "id=x" is read inside the parentheses, and the quoted "outside" after ")" is
    // not taken as a title.
    link_parts parts = inline_link_parts("[a](<dest> 'Title' id=x) \"outside\"\n");
    EXPECT_EQ(parts.url, "dest");
    EXPECT_EQ(parts.title, "Title");
    EXPECT_EQ(parts.attributes, "id=x");

    // A quoted title that only closes after the parenthesis is no title.
    parts = inline_link_parts("[a](/x \"t) y\"\n", false);
    EXPECT_EQ(parts.url, "/x");
    EXPECT_EQ(parts.title, "(null)");

    // An empty pair yields no parts at all, not empty strings.
    parts = inline_link_parts("[a]()\n");
    EXPECT_EQ(parts.url, "(null)");
    EXPECT_EQ(parts.title, "(null)");
    EXPECT_EQ(parts.attributes, "(null)");
}

// A no-break space or one line break parts the destination and the title
// as a space does.
TEST(InlineLink, PartsAfterASpacedBreak)
{
    struct Case {
        const char *text, *url, *title;
    } cases[] = {
        {"[a](\xC2\xA0u)\n", "u", "(null)"},  {"[a](u\xC2\xA0\"t\")\n", "u", "t"},
        {"[a](\nv)\n", "v", "(null)"},        {"[a](\r\n v\n \"t\")\n", "v", "t"},
        {"[a](u\n\n\"t\")\n", "u", "(null)"}, // only one line break
    };
    for (const Case &c : cases) {
        const link_parts parts = inline_link_parts(c.text, false);
        EXPECT_EQ(parts.url, c.url) << c.text;
        EXPECT_EQ(parts.title, c.title) << c.text;
    }
}

// An empty title is a title: the attributes after it are still read.
TEST(InlineLink, EmptyTitleBeforeAttributes)
{
    const link_parts parts = inline_link_parts("[a](/x \"\" class=y)\n");
    EXPECT_EQ(parts.url, "/x");
    EXPECT_EQ(parts.title, "");
    EXPECT_EQ(parts.attributes, "class=y");
}

TEST(LinkDestination, DropsAngleBracketsAndValidates)
{
    const char *text = "<http://a.b/c> rest";
    size_t end = 0;
    // end is 14, just past the ">" of the 14-byte bracketed address, and the returned URL drops
    // both brackets. With the last argument true, text that fails cvl_text_is_url, such as "not a
    // url", gives null.
    char *url = cvl_link_destination(text, 0, 100, &end, true);
    EXPECT_STREQ(url, "http://a.b/c");
    EXPECT_EQ(end, 14u);
    free(url);
    EXPECT_EQ(cvl_link_destination("not a url", 0, 100, nullptr, true), nullptr);
    url = cvl_link_destination("page.html", 0, 4, &end, false);
    EXPECT_STREQ(url, "page") << "max bounds the bytes taken";
    free(url);
    // Leading blanks give no destination, even without the URL check.
    EXPECT_EQ(cvl_link_destination("  x", 0, 100, nullptr, false), nullptr);
    // "<>" gives an empty string and end 2, just past the ">".
    url = cvl_link_destination("<> x", 0, 100, &end, false);
    EXPECT_STREQ(url, "") << "empty angle brackets are an empty destination";
    EXPECT_EQ(end, 2u);
    free(url);
    EXPECT_TRUE(cvl_text_is_url("https://example.com/x"));
    EXPECT_FALSE(cvl_text_is_url(""));
}

// The end is the visible run's length or max, whichever is smaller, however
// far the run goes on after max.
TEST(LinkDestination, EndIsTheRunCutAtMax)
{
    struct row {
        const char *text;
        size_t max;
        size_t end;
    };
    // "ab c" with max 3 ends at 2, where the space stops the run before max. With max 2 and max 3,
    // the multibyte row ends at 2 and 3, so the cut can fall inside a sequence. The row after it
    // ends at 1 although max is 3.
    for (const row &r : {row{"/u)[a](/v)[b](/w)", 2, 2}, row{"ab", 100, 2}, row{"ab c", 3, 2},
                         row{"a\xc3\xa9"
                             "b",
                             2, 2},
                         row{"a\xc3\xa9"
                             "b",
                             3, 3},
                         row{"a\xff"
                             "b",
                             3, 1},
                         row{"abcdef", 5, 5}}) {
        size_t end = 0;
        char *url = cvl_link_destination(r.text, 0, r.max, &end, false);
        EXPECT_EQ(end, r.end) << r.text << " max " << r.max;
        free(url);
    }
}

TEST(LinkLookup, CleanedKeyThenLabelKey)
{
    // The first definition has two spaces inside its label, which the lookups below must see past.
    hand_document doc("[Foo  Bar]: /a\n[x.y]: /b\n");
    doc.add_block(TOKEN_BLOCK_DEF_LINK, "[Foo  Bar]: /a\n");
    doc.add_block(TOKEN_BLOCK_DEF_LINK, "[x.y]: /b\n");
    cvl_process_definitions(&doc.engine);
    cvl_writer_state *state = cvl_writer_state_create(&doc.engine, OUT_HTML);
    // "FOO bar" finds the two-space definition once case and runs of spaces are folded. "foo-bar"
    // matches neither key, and "FooBar" matches through the key with spaces removed.
    EXPECT_STREQ(cvl_link_lookup(state, "FOO bar")->url, "/a");
    EXPECT_STREQ(cvl_link_lookup(state, "foo-bar") ? "found" : "none", "none");
    EXPECT_STREQ(cvl_link_lookup(state, "FooBar")->url, "/a");
    // The exact lookup takes the spaceless key as given. "X.Y" still finds "[x.y]", so case is
    // folded there too while the dot is kept.
    EXPECT_STREQ(cvl_link_lookup_exact(state, "foobar")->url, "/a");
    EXPECT_STREQ(cvl_link_lookup_exact(state, "X.Y")->url, "/b");
    EXPECT_EQ(cvl_link_lookup(state, "nothing"), nullptr);
    // A null state gives null instead of a lookup.
    EXPECT_EQ(cvl_link_lookup(nullptr, "foo"), nullptr);
    cvl_writer_state_destroy(state);
}

} // namespace
