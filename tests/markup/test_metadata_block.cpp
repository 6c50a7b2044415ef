// Reading a metadata block whose lines are already classified.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "markup/engine.h"
#include "markup/meta.h"

namespace
{

using Entries = std::vector<std::pair<std::string, std::string>>;

// An engine record over text with only what metadata reading uses, and a
// metadata block with one line token per source line, typed as given.
struct MetaBlock {
    cvl_engine engine{};
    token *block;

    MetaBlock(const std::string &text, const std::vector<token_type> &types)
    {
        engine.source = d_string_new(text.c_str());
        engine.metadata_stack = stack_new(0);
        block = token_create(TOKEN_BLOCK_META, 0, text.size());
        size_t start = 0;
        for (token_type type : types) {
            size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end + 1;
            token *line = token_create(type, start, end - start);
            token_add_child(block, line);
            start = end;
        }
    }
    ~MetaBlock()
    {
        while (engine.metadata_stack->count)
            cvl_meta_destroy(static_cast<cvl_meta *>(stack_pop(engine.metadata_stack)));
        stack_free(engine.metadata_stack);
        token_destroy(block);
        d_string_free(engine.source, true);
    }

    Entries read()
    {
        cvl_metadata_parse(&engine, block);
        Entries out;
        for (size_t i = 0; i < engine.metadata_stack->count; i++) {
            auto *m = static_cast<cvl_meta *>(engine.metadata_stack->items[i]);
            out.emplace_back(m->key, m->value ? m->value : "<null>");
        }
        return out;
    }
};

TEST(MetadataBlock, EntriesInDocumentOrder)
{
    struct Case {
        const char *text;
        std::vector<token_type> types;
        Entries entries;
    } cases[] = {
        {"Title: My  Note\nBase Header Level: 2\n",
         {TOKEN_LINE_META, TOKEN_LINE_META},
         {{"title", "My Note"}, {"baseheaderlevel", "2"}}},
        // At the very end of the text without a line feed.
        {"Title: Note", {TOKEN_LINE_META}, {{"title", "Note"}}},
        // Continuation lines, plain and indented, join with one space.
        {"Author: A\nB\n\tC\n    D\n",
         {TOKEN_LINE_META, TOKEN_LINE_PLAIN, TOKEN_LINE_INDENTED_TAB, TOKEN_LINE_INDENTED_SPACE},
         {{"author", "A B C D"}}},
        // Opening and closing dash lines are skipped.
        {"---\nA: 1\n---\n",
         {TOKEN_LINE_META_RULE, TOKEN_LINE_META, TOKEN_LINE_SETEXT_2},
         {{"a", "1"}}},
        // A table-looking line is an entry when it reads as one.
        {"A: x | y\nB | c\n", {TOKEN_LINE_TABLE, TOKEN_LINE_TABLE}, {{"a", "x | y B | c"}}},
        // A separator line holds no key: it continues the value.
        {"A: x\n|--|--|\ny\n",
         {TOKEN_LINE_META, TOKEN_LINE_TABLE_SEPARATOR, TOKEN_LINE_PLAIN},
         {{"a", "x |--|--| y"}}},
        // An escaped line end in the value becomes a line feed.
        {"A: one\\\ntwo\n", {TOKEN_LINE_META, TOKEN_LINE_PLAIN}, {{"a", "one\ntwo"}}},
        {"Empty:\n", {TOKEN_LINE_META}, {{"empty", ""}}},
    };
    for (const Case &c : cases) {
        MetaBlock m(c.text, c.types);
        EXPECT_EQ(m.read(), c.entries) << c.text;
    }
}

TEST(MetadataBlock, UnexpectedLineReportsAndKeepsTheRest)
{
    MetaBlock m("A: 1\n# x\nB: 2\n", {TOKEN_LINE_META, TOKEN_LINE_ATX_1, TOKEN_LINE_META});
    testing::internal::CaptureStderr();
    Entries entries = m.read();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(entries, (Entries{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(err, "ERROR!\n* (13) 5:4\n");
}

TEST(MetadataPrint, ExactOutput)
{
    MetaBlock m("Title: My Note\nCSS: a.css\n", {TOKEN_LINE_META, TOKEN_LINE_META});
    m.read();
    testing::internal::CaptureStderr();
    cvl_metadata_print(&m.engine);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "'title': 'My Note'\n'css': 'a.css'\n");
    cvl_metadata_print(nullptr);
}

} // namespace
