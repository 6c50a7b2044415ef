// Helpers shared by the editing library's tests.
#ifndef JW_TESTS_EDITING_VX_TEST_SUPPORT_HPP
#define JW_TESTS_EDITING_VX_TEST_SUPPORT_HPP

#include <cctype>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "editing/vx_context.h"
#include "editing/vx_critic.h"
#include "markup/api.h"
#include "markup/critic.h"

// Lets gtest compare ranges with EXPECT_EQ. Equality is whatever vx_range_equal decides, not a
// field-by-field test.
inline bool operator==(range a, range b)
{
    return vx_range_equal(a, b);
}

inline std::ostream &operator<<(std::ostream &out, range r)
{
    // VX_NONE prints as -1, so no_range reads as "(-1,-1)" in failure messages instead of a huge
    // unsigned number.
    auto show = [](uint64_t v) { return v == VX_NONE ? std::string("-1") : std::to_string(v); };
    return out << "(" << show(r.location) << "," << show(r.length) << ")";
}

constexpr range no_range = {VX_NONE, VX_NONE};

struct ContextDeleter {
    void operator()(Vexlo *ctx) const { vx_free(ctx, 1); }
};
using Context = std::unique_ptr<Vexlo, ContextDeleter>;

inline Context make_context(const std::string &text, uint64_t options = 0)
{
    return Context(vx_new(text.data(), text.size(), options));
}

inline std::string text_of(const Vexlo *ctx)
{
    const DString *text = vx_text(ctx);
    return std::string(text->text, text->length);
}

inline std::string display_of(const Vexlo *ctx)
{
    const DString *text = vx_display_text(ctx);
    return std::string(text->text, text->length);
}

inline std::vector<range> selections_of(const Vexlo *ctx)
{
    range *ranges = nullptr;
    uint64_t count = 0;
    // The array is allocated by the call and copied out before being released with free; a count
    // of 0 yields an empty vector.
    vx_copy_selected_ranges(ctx, &ranges, &count);
    std::vector<range> out(ranges, ranges + count);
    free(ranges);
    return out;
}

// A context over text with change tracking on and no stamp, the command run
// over the selections.
inline Context run_tracked(const std::string &text, uint64_t options,
                           const std::vector<range> &selections, void (*command)(Vexlo *))
{
    // Change tracking is added to whatever options the caller passes, so it is on even when
    // options is 0.
    Context ctx = make_context(text, options | SMART_TRACK_CHANGES);
    vx_set_critic_stamp_format(ctx.get(), nullptr);
    // The selections must be in place before the command runs, since the command acts on them.
    vx_set_selected_ranges(ctx.get(), selections.data(), selections.size());
    command(ctx.get());
    return ctx;
}

// The text with every tracked change accepted, or every one rejected.
inline std::string resolved(const std::string &text, bool accept)
{
    DString *s = d_string_new("");
    // The text is appended with its length, so bytes after an embedded NUL are kept.
    d_string_append_bytes(s, text.data(), text.size());
    (accept ? cvl_critic_accept_all : cvl_critic_reject_all)(s);
    std::string out(s->text, s->length);
    d_string_free(s, true);
    return out;
}

// The HTML page of a text without its white space, to compare structure.
inline std::string page_of(const std::string &text, unsigned long extensions)
{
    char *html = cvl_text_convert(text.c_str(), extensions, OUT_HTML, 0);
    std::string out;
    for (const char *c = html; *c; c++)
        if (!isspace(static_cast<unsigned char>(*c))) out.push_back(*c);
    free(html);
    return out;
}

#endif
