// Strings the libraries hand over in malloc'd memory, read and freed in one
// step.
#pragma once

#include <cstdlib>
#include <string>

namespace test_support
{

// A null string reads as "(null)", so it is told apart from an empty one.
inline std::string take(char *text)
{
    std::string out = text ? text : "(null)";
    std::free(text);
    return out;
}

} // namespace test_support
