/*
 * Checks the text that the token printers write to stderr for a small fixture tree over a
 * twelve-byte source. Depth shows as leading tabs, each line gives the token's start:len, and the
 * quoted source slice appears only when a source string is passed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "markup/token.h"

namespace
{

// para(0:9) > [text(0:3), emph(4:5) > [text(5:3)]], then a sibling text(10:2)
class TokenPrint : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Created with length 0, token_add_child then moves the parent's end to its last child's
        // end, first giving para 0:3 and later 0:9.
        para = token_create(TOKEN_BLOCK_PARA, 0, 0);
        token_add_child(para, token_create(TOKEN_TEXT, 0, 3));
        token *emph = token_create(TOKEN_SPAN_EMPH, 4, 0);
        token_add_child(emph, token_create(TOKEN_TEXT, 5, 3));
        // The child alone would leave emph at 4:4, ending at 5+3 = 8. Setting 5 makes it cover the
        // closing star too, so adding it makes para 4+5 = 9 long.
        emph->len = 5;
        token_add_child(para, emph);
        // Linked as para's next rather than as a child, so only token_print_chain shows it.
        // TearDown's chain destroy frees it with para.
        token_chain_append(para, token_create(TOKEN_TEXT, 10, 2));
    }
    void TearDown() override { token_chain_destroy(para); }

    // Runs the print call while gtest captures stderr, and returns everything written during it.
    static std::string printed(const std::function<void()> &print)
    {
        testing::internal::CaptureStderr();
        print();
        return testing::internal::GetCapturedStderr();
    }

    const char *source = "one *two*\nxy";
    token *para = nullptr;
};

TEST_F(TokenPrint, TreeWithAndWithoutSource)
{
    EXPECT_EQ(printed([&] { token_print_tree(para, source); }), "* (77) 0:9\t'one *two*'\n"
                                                                "\t* (219) 0:3\t'one'\n"
                                                                "\t* (115) 4:5\t'*two*'\n"
                                                                "\t\t* (219) 5:3\t'two'\n");
    // Starting at depth 2 indents by two tabs, and a null source drops the quoted text.
    EXPECT_EQ(printed([&] { token_print(para->child->next, 2, nullptr); }), "\t\t* (115) 4:5\n"
                                                                            "\t\t\t* (219) 5:3\n");
}

TEST_F(TokenPrint, SiblingsAndChain)
{
    EXPECT_EQ(printed([&] { token_print_siblings(para->child, 1, source); }),
              "\t* (219) 0:3\t'one'\n"
              "\t* (115) 4:5\t'*two*'\n"
              "\t\t* (219) 5:3\t'two'\n");
    EXPECT_EQ(printed([&] { token_print_chain(para, nullptr); }), "=====>\n"
                                                                  "* (77) 0:9\n"
                                                                  "\t* (219) 0:3\n"
                                                                  "\t* (115) 4:5\n"
                                                                  "\t\t* (219) 5:3\n"
                                                                  "* (219) 10:2\n"
                                                                  "<=====\n");
    // A null chain prints nothing, not even the markers.
    EXPECT_EQ(printed([&] { token_print_chain(nullptr, source); }), "");
}

} // namespace
