#include "noteindex/query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The scanned tokens as "CODE:text".
std::vector<std::string> scan(const std::string &query)
{
    static const char *names[] = {"END", "OR", "AND", "NOT", "(", ")", "WORD", "TAG"};
    std::vector<std::string> out;
    nidx_token *chain = nidx_query_lex(query.c_str(), query.size());
    for (const nidx_token *t = chain->next; t; t = t->next)
        out.push_back(std::string(names[t->type]) + ":" + query.substr(t->start, t->len));
    nidx_token_chain_free(chain);
    return out;
}

TEST(QueryScanner, Table)
{
    using v = std::vector<std::string>;
    struct {
        std::string query;
        v tokens;
    } const cases[] = {
        // Runs of word characters.
        {"e-mail well-known a-1", {"WORD:e-mail", "WORD:well-known", "WORD:a-1"}},
        {"- -- x-", {"WORD:-", "WORD:--", "WORD:x-"}},
        {"AZaz09", {"WORD:AZaz09"}}, // the ends of each ASCII range
        {"naïve ñandú", {"WORD:naïve", "WORD:ñandú"}},
        // Single characters.
        {"日本語", {"WORD:日", "WORD:本", "WORD:語"}},
        {"x«y»", {"WORD:x", "WORD:«", "WORD:y", "WORD:»"}},
        {"a—b", {"WORD:a", "WORD:—", "WORD:b"}},
        {"한국", {"WORD:한", "WORD:국"}},
        {"a\u0301", {"WORD:a", "WORD:\u0301"}},
        {"x😀y", {"WORD:x", "WORD:😀", "WORD:y"}},
        // Letters as Unicode 7.0 has them: later letters are single characters.
        {"xᎠy", {"WORD:xᎠy"}},                             // Cherokee U+13A0, a letter in 7.0
        {"x\uAB70y", {"WORD:x", "WORD:\uAB70", "WORD:y"}}, // Cherokee small letter, added in 8.0
        {"x\u1C90y", {"WORD:x", "WORD:\u1C90", "WORD:y"}}, // Georgian Mtavruli, added in 11.0
        {"x\u1885y", {"WORD:x\u1885y"}},                   // a letter in 7.0
        {"x\u216By", {"WORD:x", "WORD:\u216B", "WORD:y"}}, // Roman numeral: a letter number
        {"x\U0002B740y", {"WORD:x\U0002B740y"}}, // CJK extension D is outside the CJK ranges
        {"x\u1112\u1161\u11ABy", {"WORD:x\u1112\u1161\u11ABy"}}, // conjoining jamo are letters
        {"x\u02B0y x\u01C5y",
         {"WORD:x\u02B0y", "WORD:x\u01C5y"}}, // modifier and title-case letters
        // Spaces and digits of other scripts are no letters: single characters.
        {"x\u00A0y x\u0661y",
         {"WORD:x", "WORD:\u00A0", "WORD:y", "WORD:x", "WORD:\u0661", "WORD:y"}},
        // Code points from U+2FA20 up, malformed UTF-8 and skipped ASCII.
        {"a\U00030000b\xff"
         "c",
         {"WORD:a", "WORD:b", "WORD:c"}},
        {"\U0002FA1F\U0002FA20", {"WORD:\U0002FA1F"}}, // the last scanned code point
        {"don't a_b x.y", {"WORD:don", "WORD:t", "WORD:a", "WORD:b", "WORD:x", "WORD:y"}},
        // Keywords: capitals only, and no word character after them.
        {"OR AND NOT", {"OR:OR", "AND:AND", "NOT:NOT"}},
        {"or and not", {"WORD:or", "WORD:and", "WORD:not"}},
        {"ORx OR1 OR-x NOTa ORANGE",
         {"WORD:ORx", "WORD:OR1", "WORD:OR-x", "WORD:NOTa", "WORD:ORANGE"}},
        {"OR(", {"OR:OR", "(:("}},
        {"OR日", {"OR:OR", "WORD:日"}},
        {"OR'", {"OR:OR"}},
        {"AND_", {"AND:AND"}},
        {"OR ANGE", {"OR:OR", "WORD:ANGE"}},
        // Tags.
        {"tag:x", {"TAG:tag:", "WORD:x"}},
        {"TAG: x", {"TAG:TAG:", "WORD:x"}},
        {"Tag:", {"WORD:Tag"}},
        {"tags:", {"WORD:tags"}},
        {"xtag:y", {"WORD:xtag", "WORD:y"}},
        {"#a", {"TAG:#", "WORD:a"}},
        // Operator characters.
        {"|| && ! ( )", {"OR:||", "AND:&&", "NOT:!", "(:(", "):)"}},
        {"|||", {"OR:||", "OR:|"}},
        {"&&&", {"AND:&&", "AND:&"}},
        {"!!", {"NOT:!", "NOT:!"}},
        {"##", {"TAG:#", "TAG:#"}},
        {"  \t,.", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scan(c.query), c.tokens) << c.query;
}

TEST(QueryScanner, TheEndOfTheQuery)
{
    const char *query = "alpha beta";
    nidx_scan_state state{query, query, query};
    EXPECT_EQ(nidx_query_scan(&state, query + 2), NIDX_QUERY_WORD);
    EXPECT_EQ(state.start, query);
    EXPECT_EQ(state.cursor, query + 5);
    EXPECT_EQ(nidx_query_scan(&state, query + 2), NIDX_QUERY_END);

    // Nothing is read from the end on, not even an operator right there.
    const char *word_then_paren = "alpha(beta";
    nidx_scan_state at_end{word_then_paren, word_then_paren, word_then_paren};
    EXPECT_EQ(nidx_query_scan(&at_end, word_then_paren + 5), NIDX_QUERY_WORD);
    EXPECT_EQ(nidx_query_scan(&at_end, word_then_paren + 5), NIDX_QUERY_END);
}

TEST(QueryTokens, ChainParentAndDescription)
{
    nidx_token *chain = nidx_token_new(0, 0, 9);
    nidx_token *a = nidx_token_new(NIDX_QUERY_WORD, 0, 1);
    nidx_token *b = nidx_token_new(NIDX_QUERY_WORD, 2, 3);
    EXPECT_EQ(a->tail, a);
    nidx_token_append(a, b);
    EXPECT_EQ(a->tail, b);
    EXPECT_EQ(b->prev, a);

    nidx_token *parent = nidx_token_new_parent(a, 99);
    EXPECT_EQ(parent->start, 0u);
    EXPECT_EQ(parent->len, 5u);
    EXPECT_EQ(parent->child, a);
    nidx_token_append(chain, parent);
    EXPECT_EQ(chain->tail, parent);

    testing::internal::CaptureStderr();
    nidx_token_chain_describe_bracketed(chain, "a bcd OR x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "=====>\n* (0) 0:9\t'a bcd OR '\n* (99) 0:5\t'a bcd'\n\t* (6) 0:1\t'a'\n\t* (6) "
              "2:3\t'bcd'\n<=====\n");
    testing::internal::CaptureStderr();
    nidx_token_describe(b, 2, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\t\t* (6) 2:3\n");
    // One tree: the token and its children, not the tokens after it.
    testing::internal::CaptureStderr();
    nidx_token_chain_describe(parent, "a bcd OR x");
    nidx_token_chain_describe(chain, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "* (99) 0:5\t'a bcd'\n\t* (6) 0:1\t'a'\n\t* (6) 2:3\t'bcd'\n* (0) 0:9\n");

    nidx_token *empty = nidx_token_new_parent(nullptr, 5);
    EXPECT_EQ(empty->start, 0u);
    EXPECT_EQ(empty->len, 0u);
    nidx_token_free(empty);
    nidx_token_chain_free(chain);
}

} // namespace
