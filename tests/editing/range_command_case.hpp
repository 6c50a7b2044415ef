// A command over a range, as (text, selection) -> (text, selection): one
// table of cases per family of commands, all run by the tests of
// test_range_commands.cpp.
#ifndef JW_TESTS_EDITING_RANGE_COMMAND_CASE_HPP
#define JW_TESTS_EDITING_RANGE_COMMAND_CASE_HPP

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "editing/vx_context.h"

// The options under which the commands act.
constexpr uint64_t kCommands = SMART_MULTI_SELECTION | SMART_RECORD_HISTORY;

using Command = void (*)(Vexlo *, uint64_t, uint64_t);

struct RangeCommandCase {
    const char *what;
    Command command;
    uint64_t options;
    std::string text;
    range selection;
    std::string expected;
    range expected_selection;
};

inline void PrintTo(const RangeCommandCase &c, std::ostream *out)
{
    *out << c.what;
}

class RangeCommand : public testing::TestWithParam<RangeCommandCase>
{
};

#endif
