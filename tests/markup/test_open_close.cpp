// The open/close and emphasis passes on hand-lexed paragraphs: each
// delimiter byte becomes its own token, the rest text.
#include <gtest/gtest.h>

#include <string>

#include "markup/engine.h"

namespace
{

// Hand-lexes text into a root holding one paragraph. Each delimiter byte becomes its own token and
// each run of other bytes one text token: "a*b" gives text 0–1, a star at 1, and text 2–3. There
// are two exceptions. "~>" is one two-byte substitution divider, and a run of backticks is one
// token.
struct Paragraph {
    cvl_engine engine{};
    token *root;

    explicit Paragraph(const std::string &text, unsigned long extensions = 0)
    {
        engine.source = d_string_new(nullptr);
        d_string_append_bytes(engine.source, text.data(), text.size());
        engine.extensions = extensions;
        root = token_create(TOKEN_ROOT, 0, text.size());
        token *para = token_create(TOKEN_BLOCK_PARA, 0, text.size());
        size_t gap = 0;
        // The loop runs to i == size inclusive. At that point the type is forced to text but not
        // skipped, so the final text run is flushed before the break.
        for (size_t i = 0; i <= text.size(); i++) {
            token_type type = i < text.size() ? delimiter(text, i) : token_type{TOKEN_TEXT};
            if (type == TOKEN_TEXT && i < text.size()) continue;
            if (i > gap) token_add_child(para, token_create(TOKEN_TEXT, gap, i - gap));
            if (i == text.size()) break;
            // A backtick run grows while backticks follow. For example, "```x" gives one token
            // over 0–3, then text from 3.
            size_t len = type == TOKEN_CRITIC_SUB_DIVIDER ? 2 : 1;
            if (type == TOKEN_MARK_BACKTICKS)
                while (i + len < text.size() && text[i + len] == '`')
                    len++;
            token_add_child(para, token_create(type, i, len));
            // i skips the rest of a multi-byte token. gap then marks where the next text run
            // begins.
            i += len - 1;
            gap = i + 1;
        }
        token_add_child(root, para);
    }
    ~Paragraph()
    {
        token_destroy(root);
        d_string_free(engine.source, true);
    }

    static token_type delimiter(const std::string &text, size_t i)
    {
        switch (text[i]) {
        case '*':
            return TOKEN_MARK_STAR;
        case '_':
            return TOKEN_MARK_UNDERSCORE;
        case '^':
            return TOKEN_MARK_CARET;
        case '~':
            // A tilde directly before '>' starts the divider; any other tilde is a plain tilde
            // mark.
            return i + 1 < text.size() && text[i + 1] == '>' ? TOKEN_CRITIC_SUB_DIVIDER
                                                             : TOKEN_MARK_TILDE;
        case '\'':
            return TOKEN_MARK_QUOTE_SINGLE;
        case '"':
            return TOKEN_MARK_QUOTE_DOUBLE;
        case '$':
            return TOKEN_MARK_MATH_DOLLAR;
        case '-':
            return TOKEN_MARK_DASH_EN;
        case '`':
            return TOKEN_MARK_BACKTICKS;
        default:
            return TOKEN_TEXT;
        }
    }

    void assign() { cvl_assign_open_close(&engine, root, 0); }
    token *para() const { return root->child; }
    // Searches only the paragraph's direct children for a token starting exactly at offset, and
    // returns null if none does. The passes under test may replace or retype tokens, so tests look
    // them up afresh after assign().
    token *at(size_t offset) const
    {
        for (token *t = para()->child; t; t = t->next)
            if (t->start == offset) return t;
        return nullptr;
    }
};

// "oc": may open, may close; "-" for a cleared flag.
std::string flags(const token *t)
{
    return std::string(t->may_open ? "o" : "-") + (t->may_close ? "c" : "-");
}

struct FlagCase {
    const char *text;
    size_t offset;
    const char *flags;
    const char *why;
};

TEST(OpenClose, StarWeighing)
{
    const FlagCase cases[] = {
        {"a *b", 2, "o-", "space before the run: cannot close"},
        {"*b", 0, "o-", "start of the text counts as space"},
        {"a* b", 1, "-c", "space after the run: cannot open"},
        {"a*\n", 1, "-c", "line end after the run"},
        {"a**b", 1, "oc", "L + T = 0: unchanged"},
        {"*a**b*", 2, "--", "L + T = R, L = T: both cleared"},
        {"a*b*c", 1, "o-", "L + T = R, L = 0: may only open"},
        {"a*b*c", 3, "-c", "L + T = R, T = 0: may only close"},
        {"*a***b**", 2, "oc", "L + T = R, L and T unequal and nonzero: unchanged"},
        {"**a*b*", 3, "-c", "L = T + R: cannot open"},
        {"*a*b**", 2, "o-", "R + L = T: cannot close"},
        {"**a*b**", 3, "--", "otherwise, R differs from L and T: both cleared"},
        {"**a**b*", 3, "-c", "otherwise, R = L keeps close, R differs from T"},
        {"*a**b**", 2, "o-", "otherwise, R = T keeps open, R differs from L"},
        {"a_*b", 2, "oc", "the run includes underscores"},
    };
    // Each case checks the flags of just one token after the open/close pass; other tokens in the
    // text are not examined.
    for (const FlagCase &c : cases) {
        Paragraph p(c.text);
        p.assign();
        token *t = p.at(c.offset);
        ASSERT_NE(t, nullptr) << c.text;
        EXPECT_EQ(flags(t), c.flags) << c.text << " @" << c.offset << ": " << c.why;
    }
}

TEST(OpenClose, UnderscoreQuotesDollarAndBackticks)
{
    const FlagCase cases[] = {
        {"snake_case", 5, "--", "underscore inside a word"},
        {"_a", 0, "o-", "underscore run starting the text"},
        {"a _b_ c", 2, "o-", "underscore after a space, before a letter"},
        {"a _b_ c", 4, "-c", "underscore after a letter, before a space"},
        {"a._b", 2, "o-", "punctuation before, a letter after"},
        {"\"a\"", 0, "o-", "double quote at the start"},
        {"a \"b\" c", 4, "-c", "double quote before a space"},
        {"'a", 0, "o-", "single quote at the start of the text"},
        {"' a", 0, "--", "single quote at the start, then a space"},
        {"a 'b' c", 2, "o-", "single quote after a space"},
        {"a 'b' c", 4, "-c", "single quote before a space"},
        {"(a)'sx", 3, "oc", "after punctuation, no boundary after the s"},
        {"a $x$ b", 2, "o-", "dollar after a space, before a letter"},
        {"a $x$ b", 4, "-c", "dollar after a letter, before a space"},
        {"1$x", 1, "--", "dollar between a digit and a letter"},
        {"``x", 0, "o-", "two backticks at the very start"},
        {"```x", 0, "oc", "three backticks at the start"},
        {"a``", 1, "oc", "two backticks later in the text"},
    };
    for (const FlagCase &c : cases) {
        Paragraph p(c.text);
        p.assign();
        token *t = p.at(c.offset);
        ASSERT_NE(t, nullptr) << c.text;
        EXPECT_EQ(flags(t), c.flags) << c.text << " @" << c.offset << ": " << c.why;
    }
}

TEST(OpenClose, DollarIsLeftAloneInCompatibilityMode)
{
    Paragraph p("a $x$ b", EXT_COMPATIBILITY);
    p.assign();
    // Compatibility mode skips the dollar rules, so the token keeps both flags. Tokens the pass
    // never touches start with both may_open and may_close set.
    EXPECT_EQ(flags(p.at(2)), "oc");
}

TEST(OpenClose, ApostropheTokens)
{
    struct Row {
        const char *text;
        size_t offset;
        token_type type;
    } rows[] = {
        {"don't", 3, TOKEN_MARK_APOSTROPHE},
        {"l'\xC3\xA9t\xC3\xA9", 1, TOKEN_MARK_APOSTROPHE}, // a non-ASCII neighbour is a letter
        {"the 90's.", 6, TOKEN_MARK_APOSTROPHE},           // a digit counts as a letter here
        {"(a)'s x", 3, TOKEN_MARK_APOSTROPHE},             // after punctuation, "s", boundary
        {"(a)'S.", 3, TOKEN_MARK_APOSTROPHE},
        {"(a)'sx", 3, TOKEN_MARK_QUOTE_SINGLE}, // no boundary after the "s"
        {"a 'b'", 2, TOKEN_MARK_QUOTE_SINGLE},
    };
    for (const Row &r : rows) {
        Paragraph p(r.text);
        p.assign();
        ASSERT_NE(p.at(r.offset), nullptr) << r.text;
        // The pass retypes a single quote it judges to be inside a word into an apostrophe token.
        // A quote that can pair stays a single quote mark.
        EXPECT_EQ(p.at(r.offset)->type, r.type) << r.text;
    }
}

TEST(OpenClose, SmartHyphens)
{
    struct Row {
        const char *text;
        unsigned long extensions;
        token_type type;
    } rows[] = {
        {"1-2", EXT_SMART, TOKEN_MARK_DASH_EN},
        {"a-b", EXT_SMART, TOKEN_TEXT},
        {"1-b", EXT_SMART, TOKEN_TEXT},
        {"a-b", 0, TOKEN_MARK_DASH_EN},
    };
    for (const Row &r : rows) {
        Paragraph p(r.text, r.extensions);
        p.assign();
        // With EXT_SMART, a hyphen stays an en dash only between two digits; otherwise it becomes
        // text. Without EXT_SMART it is left as lexed.
        EXPECT_EQ(p.at(1)->type, r.type) << r.text;
    }
}

TEST(OpenClose, CaretAndTildeMarks)
{
    {
        Paragraph p("x^2 y");
        p.assign();
        token *caret = p.at(1);
        ASSERT_NE(caret, nullptr);
        EXPECT_EQ(caret->type, TOKEN_MARK_CARET);
        // The caret grows to cover the following word character. That character becomes the
        // caret's child, and the text token after it is shortened to start past it.
        EXPECT_EQ(caret->len, 2u); // covers "^2"
        ASSERT_NE(caret->child, nullptr);
        EXPECT_EQ(caret->child->type, TOKEN_TEXT);
        EXPECT_EQ(caret->child->start, 2u);
        EXPECT_EQ(caret->child->len, 1u);
        ASSERT_NE(caret->next, nullptr); // the text after was shortened
        EXPECT_EQ(caret->next->start, 3u);
        EXPECT_EQ(caret->next->len, 2u);
        // The first child's tail points at the last sibling, so the tail must follow whichever
        // token ends the list after covering.
        EXPECT_EQ(p.para()->child->tail, caret->next);
    }
    {
        // Two marks in one word may pair: each keeps one side.
        Paragraph p("a^b^ c");
        p.assign();
        EXPECT_EQ(flags(p.at(1)), "o-");
        EXPECT_EQ(flags(p.at(3)), "-c");
        // When the two marks pair, neither covers the letter after it, so the first caret gets no
        // child.
        EXPECT_EQ(p.at(1)->child, nullptr);
    }
    {
        // A token covered whole is removed; the mark becomes the last child.
        Paragraph p("H~2");
        p.assign();
        token *tilde = p.at(1);
        EXPECT_EQ(tilde->len, 2u);
        // The text token "2" is covered whole, so it is removed from the list. The tilde ends the
        // list and becomes the tail.
        EXPECT_EQ(tilde->next, nullptr);
        EXPECT_EQ(p.para()->child->tail, tilde);
        EXPECT_EQ(tilde->child->start, 2u);
    }
    {
        Paragraph p("x^ y");
        p.assign();
        EXPECT_EQ(p.at(1)->len, 1u); // a space after: nothing to cover
        EXPECT_EQ(p.at(1)->child, nullptr);
    }
    {
        Paragraph p("x^2 y", EXT_COMPATIBILITY);
        p.assign();
        // In compatibility mode the caret is retyped to plain text rather than covering anything.
        EXPECT_EQ(p.at(1)->type, TOKEN_TEXT);
    }
}

TEST(OpenClose, SubstitutionDividerSplits)
{
    Paragraph p("a~>b");
    p.assign();
    token *old_end = p.at(1);
    ASSERT_NE(old_end, nullptr);
    // The two-byte divider is split into two one-byte tokens. The second is inserted right after
    // the first, with its prev link set.
    EXPECT_EQ(old_end->type, TOKEN_CRITIC_SUB_DIVIDER_OLD_END);
    EXPECT_EQ(old_end->len, 1u);
    ASSERT_NE(old_end->next, nullptr);
    EXPECT_EQ(old_end->next->type, TOKEN_CRITIC_SUB_DIVIDER_NEW_START);
    EXPECT_EQ(old_end->next->start, 2u);
    EXPECT_EQ(old_end->next->len, 1u);
    EXPECT_EQ(old_end->next->prev, old_end);
}

TEST(OpenClose, MetadataBlockBecomesAParagraphWithoutMetadata)
{
    const unsigned long modes[] = {EXT_COMPATIBILITY, EXT_SKIP_METADATA, 0};
    for (unsigned long ext : modes) {
        Paragraph p("a*b*c", ext);
        p.para()->type = TOKEN_BLOCK_META;
        p.assign();
        // With compatibility or metadata skipping on, a metadata block is retyped to a paragraph
        // and weighed like one. Otherwise the pass leaves the block unvisited.
        if (ext) {
            EXPECT_EQ(p.para()->type, TOKEN_BLOCK_PARA);
            EXPECT_EQ(flags(p.at(1)), "o-");
        } else {
            EXPECT_EQ(p.para()->type, TOKEN_BLOCK_META);
            EXPECT_EQ(flags(p.at(1)), "oc"); // not visited
        }
    }
}

// Stands in for the pairing pass: partners are linked both ways and unpaired is cleared, so
// cvl_pair_emphasis can be tested on its own.
void link(token *a, token *b)
{
    a->partner = b;
    b->partner = a;
    a->unpaired = b->unpaired = 0;
}

TEST(EmphasisPass, SingleMarksBecomeEmphasis)
{
    Paragraph p("*it*");
    link(p.at(0), p.at(3));
    cvl_pair_emphasis(p.root);
    token *em = p.para()->child;
    // The pair is wrapped into one emphasis span over the whole source, 0–4. Its children are the
    // open mark, the text, and the close mark.
    ASSERT_EQ(em->type, TOKEN_SPAN_EMPH);
    EXPECT_EQ(em->start, 0u);
    EXPECT_EQ(em->len, 4u);
    ASSERT_NE(em->child, nullptr);
    EXPECT_EQ(em->child->type, TOKEN_MARK_EMPH_OPEN);
    EXPECT_EQ(em->child->next->type, TOKEN_TEXT);
    EXPECT_EQ(em->child->next->next->type, TOKEN_MARK_EMPH_CLOSE);
    EXPECT_EQ(em->child->next->next->next, nullptr);
    EXPECT_EQ(em->next, nullptr);
}

TEST(EmphasisPass, DoubleMarksBecomeStrong)
{
    Paragraph p("**bold**");
    link(p.at(0), p.at(7));
    link(p.at(1), p.at(6));
    // Two linked pairs that sit directly inside each other merge into one strong span. Its marks
    // are two bytes each, and the close starts at 6.
    cvl_pair_emphasis(p.root);
    token *strong = p.para()->child;
    ASSERT_EQ(strong->type, TOKEN_SPAN_STRONG);
    EXPECT_EQ(strong->len, 8u);
    token *open = strong->child;
    ASSERT_EQ(open->type, TOKEN_MARK_STRONG_OPEN);
    EXPECT_EQ(open->len, 2u);
    ASSERT_EQ(open->next->type, TOKEN_TEXT);
    token *close = open->next->next;
    ASSERT_EQ(close->type, TOKEN_MARK_STRONG_CLOSE);
    EXPECT_EQ(close->start, 6u);
    EXPECT_EQ(close->len, 2u);
    EXPECT_EQ(close->next, nullptr);
}

TEST(EmphasisPass, NestedAndUnderscore)
{
    // "_a *b* c_": the outer pair wraps, then the pass descends into it.
    Paragraph p("_a *b* c_");
    link(p.at(0), p.at(8));
    link(p.at(3), p.at(5));
    cvl_pair_emphasis(p.root);
    token *outer = p.para()->child;
    ASSERT_EQ(outer->type, TOKEN_SPAN_EMPH);
    // After the outer pair is wrapped, the pass descends into it: its children are the open mark,
    // text "a ", then the inner span.
    token *inner = outer->child->next->next;
    EXPECT_EQ(inner->type, TOKEN_SPAN_EMPH);
    EXPECT_EQ(inner->start, 3u);
    EXPECT_EQ(inner->len, 3u);
}

TEST(EmphasisPass, TwoSinglePairsSideBySideStayEmphasis)
{
    // Marks that pair with their neighbours only form two emphasis spans.
    Paragraph p("*a* *b*");
    link(p.at(0), p.at(2));
    link(p.at(4), p.at(6));
    cvl_pair_emphasis(p.root);
    token *first = p.para()->child;
    EXPECT_EQ(first->type, TOKEN_SPAN_EMPH);
    // The second pair is first->next->next because the space between them stays a text token; the
    // two pairs are not merged into strong.
    EXPECT_EQ(first->next->next->type, TOKEN_SPAN_EMPH);
}

TEST(EmphasisPass, MarksInsideCodeAndMathStayMarks)
{
    const token_type spans[] = {TOKEN_SPAN_CODE, TOKEN_SPAN_MATH};
    for (token_type span : spans) {
        Paragraph p("`*a*`");
        link(p.at(1), p.at(3));
        // The backticks are wrapped into a code or math span. The pass does not descend into it,
        // so the linked stars inside keep their mark type.
        token_wrap_pair(p.at(0), p.at(4), span);
        cvl_pair_emphasis(p.root);
        token *star = p.para()->child->child->next;
        EXPECT_EQ(star->type, TOKEN_MARK_STAR) << span;
        EXPECT_EQ(star->next->next->type, TOKEN_MARK_STAR) << span;
    }
}

} // namespace
