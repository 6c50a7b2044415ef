/*
 * Tests the critic markup resolver: accept and reject over the whole text and over a byte range,
 * the tokenizer, the pairing parser, and the resolution of a single parsed token. Each case edits
 * a fresh DString in place and compares its bytes. Accept keeps additions and new text and drops
 * deletions, and reject does the opposite. Both drop comments and keep highlighted text. The
 * tables cover nesting, unpaired markers and backslash escapes.
 */
#include "markup/critic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

struct Resolved {
    const char *name;
    std::string input;
    std::string accepted;
    std::string rejected;
};

// Gives gtest the case name to print instead of the struct's bytes.
void PrintTo(const Resolved &c, std::ostream *os)
{
    *os << c.name;
}

// Worked readings: in crossed_changes the addition pairs first, so its inner {-- and the later --}
// stay literal, giving a{--bc--} on accept and c--} on reject. A substitution with two arrows
// splits at the last one and drops the other from the old text. One with no arrow treats its whole
// body as new text. In the backslash runs, three backslashes leave one escaping the opener, while
// four form two pairs and leave the change live.
const Resolved resolved_cases[] = {
    {"addition", "a{++b++}c", "abc", "ac"},
    {"deletion", "a{--b--}c", "ac", "abc"},
    {"substitution", "a{~~b~>c~~}d", "acd", "abd"},
    {"highlight_and_comment", "a{==b==}{>>note<<}c", "abc", "abc"},
    {"comment_alone", "x{>>a note<<}y", "xy", "xy"},
    {"empty_addition", "a{++++}b", "ab", "ab"},
    {"no_markup", "plain text, {braces} and ~ tildes", "plain text, {braces} and ~ tildes",
     "plain text, {braces} and ~ tildes"},
    {"empty_text", "", "", ""},
    {"utf8_content", "\xc3\xa9{++\xc3\xbc++}", "\xc3\xa9\xc3\xbc", "\xc3\xa9"},
    {"multiline", "one\n{--two\n--}three", "one\nthree", "one\ntwo\nthree"},

    // Nesting: the kept part is resolved by the same rules.
    {"deletion_in_addition", "{++a {--b--} c++}", "a  c", ""},
    {"addition_in_deletion", "{--a {++b++} c--}", "", "a  c"},
    {"addition_in_new_text", "{~~a~>b {++c++}~~}", "b c", "a"},
    {"deletion_in_old_text", "{~~a {--b--}~>c~~}", "c", "a b"},
    {"comment_in_highlight", "{==a{>>c<<}==}", "a", "a"},
    {"changes_side_by_side", "{++a++}{--b--}{~~c~>d~~}", "ad", "bc"},

    // Substitutions of unusual shape.
    {"substitution_without_arrow", "x{~~old~~}y", "xoldy", "xy"},
    {"substitution_two_arrows", "{~~a~>b~>c~~}", "c", "ab"},
    {"empty_substitution_parts", "x{~~~>~~}y", "xy", "xy"},

    // Markers that find no partner stay; a stray arrow never does.
    {"unpaired_opener", "a{++b", "a{++b", "a{++b"},
    {"unpaired_closer", "a--}b", "a--}b", "a--}b"},
    {"mismatched_markers", "{++a--}", "{++a--}", "{++a--}"},
    {"stray_arrow", "this ~> that", "this  that", "this  that"},
    {"arrow_in_addition", "{++a~>b++}", "ab", ""},
    {"arrow_in_unpaired_substitution", "{~~a~>b", "{~~ab", "{~~ab"},
    {"crossed_changes", "{++a{--b++}c--}", "a{--bc--}", "c--}"},

    // Escapes keep their backslash and protect what follows.
    {"escaped_opener", "\\{++a++}", "\\{++a++}", "\\{++a++}"},
    {"escaped_arrow", "a\\~>b", "a\\~>b", "a\\~>b"},
    {"escaped_closer_sign", "{++a\\++}b", "{++a\\++}b", "{++a\\++}b"},
    {"escape_inside_addition", "{++\\{x++}", "\\{x", ""},
    // A backslash pair is one escape, as the lexer reads it, so the backslash
    // after it protects nothing; "\<" is an escape too.
    {"backslash_pair_ends_addition", "See {++C:\\\\++} here", "See C:\\\\ here", "See  here"},
    {"backslash_pair_before_opener", "x \\\\{++a++} y", "x \\\\a y", "x \\\\ y"},
    {"backslash_pairs_in_substitution", "Path {~~C:\\\\~>D:\\\\~~} end", "Path D:\\\\ end",
     "Path C:\\\\ end"},
    {"backslash_runs_pair_from_the_left", "\\\\\\{++a++} \\\\\\\\{++b++}",
     "\\\\\\{++a++} \\\\\\\\b", "\\\\\\{++a++} \\\\\\\\"},
    {"escaped_angle_in_comment", "a {>>use \\<<} op<<} b", "a  b", "a  b"},
};

class CriticResolve : public testing::TestWithParam<Resolved>
{
};

// Accept and reject each run on a fresh string, since both edit in place.
TEST_P(CriticResolve, AcceptAndReject)
{
    const Resolved &c = GetParam();
    DString *s = d_string_new(c.input.c_str());
    cvl_critic_accept_all(s);
    EXPECT_EQ(std::string(s->text, s->length), c.accepted) << "accept";
    d_string_free(s, true);

    s = d_string_new(c.input.c_str());
    cvl_critic_reject_all(s);
    EXPECT_EQ(std::string(s->text, s->length), c.rejected) << "reject";
    d_string_free(s, true);
}

INSTANTIATE_TEST_SUITE_P(Cases, CriticResolve, testing::ValuesIn(resolved_cases),
                         [](const auto &info) { return std::string(info.param.name); });

struct RangeCase {
    const char *name;
    std::string input;
    size_t start;
    size_t len;
    std::string accepted;
    std::string rejected;
};

void PrintTo(const RangeCase &c, std::ostream *os)
{
    *os << c.name;
}

// A length meaning the rest of the string; the range functions cut it at the end, as they do any
// overlong length.
const size_t to_end = static_cast<size_t>(-1);

// Only markers lying wholly inside the range from start for len bytes are resolved. In
// second_change_only, bytes 8 to 14 are exactly {++b++}. In opener_outside, the opener at 0 to 2
// lies before the range, so its pair is left alone. inner_change_of_outer takes bytes 5 to 11, the
// inner deletion, and keeps the outer addition's markers. A start past the 8-byte text changes
// nothing.
const RangeCase range_cases[] = {
    {"second_change_only", "{++a++} {++b++}", 8, 7, "{++a++} b", "{++a++} "},
    {"first_change_only", "{--a--} {--b--}", 0, 7, " {--b--}", "a {--b--}"},
    {"opener_outside", "{++abc++}", 3, to_end, "{++abc++}", "{++abc++}"},
    {"closer_outside", "{++abc++}", 0, 6, "{++abc++}", "{++abc++}"},
    {"range_cuts_a_marker", "a{++b++}", 2, to_end, "a{++b++}", "a{++b++}"},
    {"arrow_inside_only", "x ~> y ~> z", 0, 4, "x  y ~> z", "x  y ~> z"},
    {"inner_change_of_outer", "{++a {--b--} c++}", 5, 7, "{++a  c++}", "{++a b c++}"},
    {"start_past_end", "a{++b++}", 9, to_end, "a{++b++}", "a{++b++}"},
    {"length_past_end", "a{++b++}", 1, 100, "ab", "a"},
    {"empty_range", "a{++b++}", 1, 0, "a{++b++}", "a{++b++}"},
};

class CriticRange : public testing::TestWithParam<RangeCase>
{
};

TEST_P(CriticRange, ChangesOnlyMarkersInside)
{
    const RangeCase &c = GetParam();
    DString *s = d_string_new(c.input.c_str());
    cvl_critic_accept_range(s, c.start, c.len);
    EXPECT_EQ(std::string(s->text, s->length), c.accepted) << "accept";
    d_string_free(s, true);

    s = d_string_new(c.input.c_str());
    cvl_critic_reject_range(s, c.start, c.len);
    EXPECT_EQ(std::string(s->text, s->length), c.rejected) << "reject";
    d_string_free(s, true);
}

INSTANTIATE_TEST_SUITE_P(Cases, CriticRange, testing::ValuesIn(range_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Type, offset and length of one child token, comparable and printable so that a whole child list
// can be checked in one EXPECT_EQ.
struct Child {
    uint16_t type;
    size_t start;
    size_t len;
    bool operator==(const Child &o) const
    {
        return type == o.type && start == o.start && len == o.len;
    }
};

std::ostream &operator<<(std::ostream &os, const Child &c)
{
    return os << "(" << c.type << " " << c.start << ":" << c.len << ")";
}

// Walks the child list through next, which the test expects in text order.
std::vector<Child> children_of(token *t)
{
    std::vector<Child> out;
    for (token *c = t->child; c; c = c->next)
        out.push_back({c->type, c->start, c->len});
    return out;
}

TEST(CriticTokenize, ChildrenCoverTheRangeInOrder)
{
    const char *text = "a{++b++}\\{c";
    // In the 11-byte text a{++b++}\{c, the escape \{ is a two-byte text child of its own, split
    // from the c that follows, and the root has type 0.
    token *root = cvl_critic_tokenize(text, 0, 11);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->type, 0);
    EXPECT_EQ(children_of(root), (std::vector<Child>{{CRITIC_TEXT, 0, 1},
                                                     {CRITIC_ADD_OPEN, 1, 3},
                                                     {CRITIC_TEXT, 4, 1},
                                                     {CRITIC_ADD_CLOSE, 5, 3},
                                                     {CRITIC_TEXT, 8, 2},
                                                     {CRITIC_TEXT, 10, 1}}));
    token_destroy(root);

    // Offsets are into the whole text, and a range ending on a marker has no
    // trailing text child.
    root = cvl_critic_tokenize("xx~>yy", 1, 3);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(children_of(root),
              (std::vector<Child>{{CRITIC_TEXT, 1, 1}, {CRITIC_SUB_ARROW, 2, 2}}));
    token_destroy(root);

    // No markers, an empty range or a null text yields no tree at all, not an empty root.
    EXPECT_EQ(cvl_critic_tokenize("no markers { here", 0, 17), nullptr);
    EXPECT_EQ(cvl_critic_tokenize("{++a++}", 0, 0), nullptr);
    EXPECT_EQ(cvl_critic_tokenize(nullptr, 0, 5), nullptr);
}

TEST(CriticParse, PairsBecomeParentsOfTheirMarkers)
{
    // The substitution token spans bytes 1 to 10, from its opener through its closer, and takes
    // the markers and texts as children.
    token *root = cvl_critic_parse("a{~~b~>c~~}d", 0, 12);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(children_of(root),
              (std::vector<Child>{
                  {CRITIC_TEXT, 0, 1}, {CRITIC_SUBSTITUTION, 1, 10}, {CRITIC_TEXT, 11, 1}}));
    token *pair = root->child->next;
    EXPECT_EQ(children_of(pair), (std::vector<Child>{{CRITIC_SUB_OPEN, 1, 3},
                                                     {CRITIC_TEXT, 4, 1},
                                                     {CRITIC_SUB_ARROW, 5, 2},
                                                     {CRITIC_TEXT, 7, 1},
                                                     {CRITIC_SUB_CLOSE, 8, 3}}));
    token *opener = pair->child;
    // The closer is the fifth child: opener, old text, arrow, new text, closer.
    token *closer = opener->next->next->next->next;
    EXPECT_EQ(opener->partner, closer);
    EXPECT_EQ(closer->partner, opener);
    EXPECT_EQ(opener->next->next->partner, nullptr) << "the arrow is never paired";
    token_destroy(root);
}

TEST(CriticToken, RuleOnOneTokenLeavesTheRest)
{
    DString *s = d_string_new("{++a++}{--b--}");
    token *root = cvl_critic_parse(s->text, 0, s->length);
    ASSERT_NE(root, nullptr);
    token *addition = root->child;
    token *deletion = addition->next;
    ASSERT_EQ(addition->type, CRITIC_ADDITION);
    ASSERT_EQ(deletion->type, CRITIC_DELETION);

    // The later token first, so that the earlier one keeps its offsets.
    cvl_critic_reject_token(s, deletion);
    EXPECT_STREQ(s->text, "{++a++}b");
    // Accepting the addition keeps a and drops its markers, leaving ab.
    cvl_critic_accept_token(s, addition);
    EXPECT_STREQ(s->text, "ab");
    token_destroy(root);

    // A null token or a null string leaves the text as it was.
    cvl_critic_accept_token(s, nullptr);
    cvl_critic_reject_token(s, nullptr);
    cvl_critic_reject_token(nullptr, nullptr);
    EXPECT_STREQ(s->text, "ab");
    d_string_free(s, true);
}

TEST(CriticToken, TokenReachingPastTheStringIsClamped)
{
    DString *s = d_string_new("abc");
    // A deletion at byte 2 claiming 10 bytes of the 3-byte text is cut at the string's end, so
    // accepting it removes only c.
    token *deletion = token_create(CRITIC_DELETION, 2, 10);
    cvl_critic_accept_token(s, deletion);
    EXPECT_STREQ(s->text, "ab");
    token_destroy(deletion);

    // Starting past the end, even with the largest length, it removes nothing.
    token *comment = token_create(CRITIC_COMMENT, 7, SIZE_MAX);
    cvl_critic_reject_token(s, comment);
    EXPECT_STREQ(s->text, "ab");
    token_destroy(comment);
    d_string_free(s, true);
}

TEST(CriticResolve, NullStringIsIgnored)
{
    cvl_critic_accept_all(nullptr);
    cvl_critic_reject_all(nullptr);
    cvl_critic_accept_range(nullptr, 0, 1);
    cvl_critic_reject_range(nullptr, 0, 1);
}

// Changes nest without limit; resolving them must not depend on the depth.
TEST(CriticResolve, DeepNesting)
{
    // With 100000 levels, accepting keeps only x, and rejecting drops the outermost addition and
    // everything inside it.
    const int depth = 100000;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "{++";
    text += "x";
    for (int i = 0; i < depth; ++i)
        text += "++}";

    DString *s = d_string_new(text.c_str());
    cvl_critic_accept_all(s);
    EXPECT_STREQ(s->text, "x");
    d_string_free(s, true);

    s = d_string_new(text.c_str());
    cvl_critic_reject_all(s);
    EXPECT_STREQ(s->text, "");
    d_string_free(s, true);
}

} // namespace
