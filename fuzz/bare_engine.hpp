// An engine with only what the line and block passes use: the source, the
// extensions and the four stacks they fill; freed when it goes out of scope.
#pragma once

#include <array>
#include <cstddef>

#include "markup/engine.h"
#include "markup/meta.h"

namespace fuzz_support
{

struct bare_engine {
    cvl_engine engine{};

    bare_engine(unsigned long extensions, const char *bytes, size_t length)
    {
        engine.extensions = extensions;
        engine.source = d_string_new(nullptr);
        d_string_append_bytes(engine.source, bytes, length);
        for (stack **s : stacks())
            *s = stack_new(0);
    }
    bare_engine(const bare_engine &) = delete;
    bare_engine &operator=(const bare_engine &) = delete;

    ~bare_engine()
    {
        while (engine.metadata_stack->count > 0)
            cvl_meta_destroy(static_cast<cvl_meta *>(stack_pop(engine.metadata_stack)));
        for (stack **s : stacks())
            stack_free(*s);
        d_string_free(engine.source, true);
    }

  private:
    std::array<stack **, 4> stacks()
    {
        return {&engine.definition_block_stack, &engine.header_stack, &engine.table_stack,
                &engine.metadata_stack};
    }
};

} // namespace fuzz_support
