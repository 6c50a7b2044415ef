// Placeholders of expansion texts, filled at the moment of expansion.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "editing/tst.h"
#include "editing/vx_expansion.h"

namespace
{
// Snippets may include snippets, but a snippet that includes itself must
// still end: inclusion stops at this depth, and after this many snippets in
// one expansion (a snippet included several times by itself grows
// exponentially before the depth stops it).
constexpr size_t max_snippet_depth = 8;
constexpr int max_snippets = 1000;

// Letters after "%" that strftime turns into a part of the date or time.
const char date_letters[] = "%ABCDFGHIMRSTUVWXYZabcdeghjmnprtuwxyz";

bool starts_with(const std::string &s, size_t at, const char *prefix)
{
    return s.compare(at, strlen(prefix), prefix) == 0;
}

class Filler
{
  public:
    explicit Filler(Vexlo *ctx) : ctx_(ctx)
    {
        time_t now = time(nullptr);
        localtime_r(&now, &now_);
    }

    // Scans s once from the start. A snippet's text is scanned where it was
    // inserted, as part of s, so a placeholder may begin in the snippet and
    // end after it.
    void fill(std::string &s)
    {
        size_t i = 0;
        while (i < s.size()) {
            while (!snippet_ends_.empty() && snippet_ends_.back() <= i)
                snippet_ends_.pop_back();
            if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '%') {
                i += 2; // an escaped "%" starts no placeholder
            } else if (s[i] != '%') {
                i++;
            } else if (starts_with(s, i, "%snippet:")) {
                size_t close = s.find('%', i + 9);
                if (close == std::string::npos) return; // the rest stays as it is
                if (snippet_ends_.size() >= max_snippet_depth || snippets_left_ == 0) {
                    i = close + 1;
                    continue;
                }
                snippets_left_--;
                std::string included = snippet(s.substr(i + 9, close - (i + 9)));
                size_t end = replace(s, i, close + 1 - i, included);
                snippet_ends_.push_back(end); // scanning resumes at its start
            } else if (starts_with(s, i, "%clipboard")) {
                std::string clip;
                i = read_clipboard(clip) ? replace(s, i, 10, clip) : i + 1;
            } else if (starts_with(s, i, "%replaced")) {
                // The selected text goes in as it stands: it is never
                // scanned for placeholders itself.
                const char *replaced = ctx_->replaced_text ? ctx_->replaced_text : "";
                i = replace(s, i, 9, replaced);
            } else if (i + 1 < s.size() && s[i + 1] != '\0' && strchr(date_letters, s[i + 1])) {
                i = replace(s, i, 2, date_part(s[i + 1]));
            } else {
                i++;
            }
        }
    }

  private:
    // Replaces `length` bytes at `at` and returns the position after the
    // inserted text. The snippets being scanned grow or shrink with it; one
    // whose end fell inside the replaced bytes now ends after the new text.
    size_t replace(std::string &s, size_t at, size_t length, const std::string &with)
    {
        s.replace(at, length, with);
        size_t after = at + with.size();
        for (size_t &end : snippet_ends_)
            end = end >= at + length ? end - length + with.size() : after;
        return after;
    }

    // The expansion of the longest key that ends the name; none is empty.
    std::string snippet(const std::string &name) const
    {
        size_t start = 0;
        void *found = vx_tst_longest_suffix(ctx_->expansions, name.c_str(), &start);
        return found ? static_cast<const char *>(found) : "";
    }

    bool read_clipboard(std::string &out) const
    {
        if (!ctx_->clipboard_callback) return false;
        char *text = nullptr;
        size_t length = 0;
        if (!ctx_->clipboard_callback(&text, &length)) return false;
        std::unique_ptr<char, void (*)(void *)> owned(text, free);
        if (!text) return false;
        out.assign(text, length);
        return true;
    }

    std::string date_part(char letter) const
    {
        const char format[3] = {'%', letter, '\0'};
        char out[60];
        size_t n = strftime(out, sizeof out, format, &now_);
        return std::string(out, n);
    }

    Vexlo *ctx_;
    struct tm now_ = {};
    int snippets_left_ = max_snippets;
    // Ends of the snippet texts around the scan position, innermost last:
    // their number is the nesting depth.
    std::vector<size_t> snippet_ends_;
};
} // namespace

void vx_fill_placeholders(Vexlo *ctx, DString *text)
{
    if (!ctx || !text) return;
    try {
        std::string s(text->text, text->length);
        Filler(ctx).fill(s);
        d_string_erase(text, 0, static_cast<size_t>(-1));
        d_string_append_bytes(text, s.data(), s.size());
    } catch (const std::bad_alloc &) {
        // Out of memory: the text stays as it was.
    }
}
