/*
 * Tests the attribute list and the link record. cvl_attr_list_parse turns an attribute string into
 * a singly linked list of key/value nodes, and cvl_attr_create builds one node. cvl_link_create
 * puts together a link from a label token tree plus URL, title and attribute strings. Each result
 * is freed with its matching destroy call. The label tokens are built by hand with their bracket
 * marks linked as partners, and the test frees them itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "markup/link.h"

namespace
{

// A null value shows up as "<null>" so it stays visible in the pairs.
std::vector<std::pair<std::string, std::string>> pairs_of(const cvl_attr *a)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (; a; a = a->next)
        out.emplace_back(a->key, a->value ? a->value : "<null>");
    return out;
}

TEST(AttrList, ParsesInOrderAndStripsQuotes)
{
    using P = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char *text;
        P attrs;
    } cases[] = {
        {" class=x id=\"y z\"", P{{"class", "x"}, {"id", "y z"}}},
        {"a=b", P{{"a", "b"}}},
        {" w=1.5px\n h='2'", P{{"w", "1.5px"}, {"h", "2"}}},
        {" k='say \"hi\"' j=\"it's\"", P{{"k", "say \"hi\""}, {"j", "it's"}}},
        // Blanks after "=" belong to the attribute; its value follows them.
        {" k= v j=\t\xC2\xA0\"w x\"", P{{"k", "v"}, {"j", "w x"}}},
        // A boolean attribute has no value to write and is passed over.
        {" a=b LOOP c=d muted", P{{"a", "b"}, {"c", "d"}}},
        {" controls", P{}},
        {"", P{}},
        {" = x", P{}},
    };
    for (const Case &c : cases) {
        cvl_attr *list = cvl_attr_list_parse(c.text);
        EXPECT_EQ(pairs_of(list), c.attrs) << c.text;
        cvl_attr_list_destroy(list);
    }
    // A null text gives a null list instead of failing.
    EXPECT_EQ(cvl_attr_list_parse(nullptr), nullptr);
}

TEST(AttrCreate, TakesTheKeyAndCopiesTheValue)
{
    char value[] = "\"quoted\"";
    // The key is passed as a fresh heap copy for the node to take. The value is the test's own
    // array, which the call changes in place.
    cvl_attr *a = cvl_attr_create(strdup("k"), value);
    EXPECT_STREQ(a->key, "k");
    EXPECT_STREQ(a->value, "quoted");
    EXPECT_STREQ(value, "\"quoted"); // the trailing quote is cut in place
    EXPECT_EQ(a->next, nullptr);
    cvl_attr_list_destroy(a);

    // A value made of a single quote byte comes out as an empty string.
    char lone[] = "\"";
    a = cvl_attr_create(strdup("k"), lone);
    EXPECT_STREQ(a->value, "");
    cvl_attr_list_destroy(a);
}

TEST(LinkRecord, FromALabelledDefinition)
{
    // "[Foo Bar]: ..." with the bracket pair over its first nine bytes.
    const char *source = "[Foo Bar]: /url";
    token *label = token_create(TOKEN_SPAN_BRACKET, 0, 9);
    token *open = token_create(TOKEN_MARK_BRACKET_LEFT, 0, 1);
    token *close = token_create(TOKEN_MARK_BRACKET_RIGHT, 8, 1);
    token_add_child(label, open);
    token_add_child(label, token_create(TOKEN_TEXT, 1, 7));
    token_add_child(label, close);
    open->partner = close;
    close->partner = open;

    // The label "Foo Bar" gives a lowered form that keeps the space and a label form with the
    // space removed. The URL "  /a  b " is trimmed and its inner run of blanks shrinks to one.
    cvl_link *link =
        cvl_link_create(source, label, "  /a  b ", "T", " class=x", CVL_LINK_REFERENCE);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->label, label);
    EXPECT_STREQ(link->clean_form, "foo bar");
    EXPECT_STREQ(link->label_form, "foobar");
    EXPECT_STREQ(link->url, "/a b"); // cleaned, not lowered
    EXPECT_STREQ(link->title, "T");
    ASSERT_NE(link->attributes, nullptr);
    EXPECT_STREQ(link->attributes->key, "class");
    EXPECT_EQ(link->kind, CVL_LINK_REFERENCE);
    cvl_link_destroy(link);
    token_destroy(label);
}

TEST(LinkRecord, InlineLinkHasNoKeys)
{
    // Without a label token there are no lookup keys. The destroy call after this one shows that
    // null is accepted.
    cvl_link *link = cvl_link_create("x", nullptr, "/URL", nullptr, nullptr, CVL_LINK_INLINE);
    EXPECT_EQ(link->label_form, nullptr);
    EXPECT_EQ(link->clean_form, nullptr);
    EXPECT_STREQ(link->url, "/URL");
    EXPECT_EQ(link->title, nullptr);
    EXPECT_EQ(link->attributes, nullptr);
    cvl_link_destroy(link);
    cvl_link_destroy(nullptr);
}

} // namespace
