// An engine record over a text, built by hand so that the line, block and
// pairing stages can be driven directly.
#pragma once

#include <array>
#include <string>

#include "markup/block_parser.h"
#include "markup/engine.h"
#include "markup/lines.h"
#include "markup/meta.h"

namespace corvelle_test
{

class test_engine
{
  public:
    explicit test_engine(const std::string &text, unsigned long extensions = 0)
    {
        engine.source = d_string_new(nullptr);
        d_string_append_bytes(engine.source, text.data(), text.size());
        engine.extensions = extensions;
        for (stack **s : stacks())
            *s = stack_new(0);
    }
    ~test_engine()
    {
        token_destroy(root);
        while (engine.metadata_stack->count > 0)
            cvl_meta_destroy(static_cast<cvl_meta *>(stack_pop(engine.metadata_stack)));
        for (stack **s : stacks())
            stack_free(*s);
        d_string_free(engine.source, true);
    }
    test_engine(const test_engine &) = delete;
    test_engine &operator=(const test_engine &) = delete;

    // The classified lines of the whole text.
    token *tokenize()
    {
        token_destroy(root);
        root = cvl_tokenize_range(&engine, 0, engine.source->length, false);
        return root;
    }
    // The blocks of the whole text.
    token *parse()
    {
        cvl_block_parse(&engine, tokenize());
        return root;
    }
    const char *source() const { return engine.source->text; }

    cvl_engine engine{};
    token *root = nullptr;

  private:
    std::array<stack **, 10> stacks()
    {
        return {&engine.abbreviation_stack,
                &engine.citation_stack,
                &engine.writer_definition_stack,
                &engine.definition_block_stack,
                &engine.footnote_stack,
                &engine.glossary_stack,
                &engine.header_stack,
                &engine.link_stack,
                &engine.metadata_stack,
                &engine.table_stack};
    }
};

} // namespace corvelle_test
