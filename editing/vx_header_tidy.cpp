// Header tidying for smart Return: trailing spacing and closing hashes go,
// and with title case on, the header is title-cased except in brackets.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "editing/case_conversion.h"
#include "editing/vx_atx_title.hpp"
#include "editing/vx_options.h"
#include "editing/vx_smart_return.h"

namespace
{
void trim_trailing(std::string &s, const char *bytes)
{
    size_t keep = s.find_last_not_of(bytes);
    s.erase(keep == std::string::npos ? 0 : keep + 1);
}

// Each "[" that has a later "]", up to that "]"; the search goes on after it.
std::vector<std::pair<size_t, size_t>> bracketed_spans(const std::string &s)
{
    std::vector<std::pair<size_t, size_t>> spans;
    for (size_t open = s.find('['); open != std::string::npos; open = s.find('[', open)) {
        size_t close = s.find(']', open + 1);
        if (close == std::string::npos) break;
        spans.emplace_back(open, close);
        open = close + 1;
    }
    return spans;
}

// Bracketed text (link text, footnote and citation keys) keeps the case it
// was typed in. Spans are matched by their order, not their offsets: title
// case may change the byte length of a non-ASCII word before them.
void restore_bracketed(std::string &cased, const std::string &typed)
{
    auto cased_spans = bracketed_spans(cased);
    auto typed_spans = bracketed_spans(typed);
    size_t count = std::min(cased_spans.size(), typed_spans.size());
    for (size_t i = count; i-- > 0;) {
        auto [from, to] = cased_spans[i];
        auto [typed_from, typed_to] = typed_spans[i];
        cased.replace(from, to - from, typed, typed_from, typed_to - typed_from);
    }
}

char *heap_copy(const std::string &s)
{
    char *copy = static_cast<char *>(malloc(s.size() + 1));
    if (copy) memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}
} // namespace

char *vx_header_tidy(const char *text, size_t length, uint64_t options)
{
    if (!text) return nullptr;
    const std::string typed(text, length);
    std::string trimmed = typed;
    trim_trailing(trimmed, " \t");
    if (options & SMART_ENTER_HEADER_HASH) {
        trimmed.erase(vexlo::atx_title_without_closing_run(trimmed.data(), trimmed.size()));
        trim_trailing(trimmed, " \t");
    }
    if (!(options & SMART_ENTER_HEADER_TC)) return heap_copy(trimmed);

    char *converted = vx_title_case_text(trimmed.c_str(), static_cast<int64_t>(trimmed.size()));
    if (!converted) return nullptr;
    std::string cased(converted);
    free(converted);
    restore_bracketed(cased, typed);
    return heap_copy(cased);
}
