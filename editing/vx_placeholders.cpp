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
    // end after it. The bytes the scan has passed are final: they go to the
    // result as it goes, so that a placeholder never moves the text after it.
    void fill(std::string &s)
    {
        out_.clear();
        out_.reserve(s.size());
        kept_ = 0;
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
                if (close == std::string::npos) break; // the rest stays as it is
                if (snippet_ends_.size() >= max_snippet_depth || snippets_left_ == 0) {
                    i = close + 1;
                    continue;
                }
                snippets_left_--;
                std::string included = snippet(s.substr(i + 9, close - (i + 9)));
                include(s, i, close + 1, included);
                i = 0; // scanning resumes at the snippet's start
            } else if (starts_with(s, i, "%clipboard")) {
                std::string clip;
                i = read_clipboard(clip) ? put(s, i, 10, clip) : i + 1;
            } else if (starts_with(s, i, "%replaced")) {
                // The selected text goes in as it stands, every byte of it:
                // it is never scanned for placeholders itself.
                i = put(s, i, 9, replaced_text());
            } else if (i + 1 < s.size() && s[i + 1] != '\0' && strchr(date_letters, s[i + 1])) {
                i = put(s, i, 2, date_part(s[i + 1]));
            } else {
                i++;
            }
        }
        out_.append(s, kept_);
        s.swap(out_);
    }

  private:
    // Puts `with` in the result in place of `length` bytes of s at `at`, and
    // returns the position after them. A snippet being scanned whose end fell
    // inside those bytes now ends after them.
    size_t put(const std::string &s, size_t at, size_t length, const std::string &with)
    {
        out_.append(s, kept_, at - kept_);
        out_ += with;
        kept_ = at + length;
        for (size_t &end : snippet_ends_)
            if (end < kept_) end = kept_;
        return kept_;
    }

    // Replaces s up to `end` by a snippet's text, the bytes before `at` going
    // to the result, so that the scan goes on at the snippet's start. This
    // moves the rest of s, which the limit on snippets keeps affordable.
    void include(std::string &s, size_t at, size_t end, const std::string &included)
    {
        out_.append(s, kept_, at - kept_);
        s.replace(0, end, included);
        kept_ = 0;
        for (size_t &snippet_end : snippet_ends_)
            snippet_end =
                snippet_end >= end ? snippet_end - end + included.size() : included.size();
        snippet_ends_.push_back(included.size());
    }

    // The expansion of the longest key that ends the name; none is empty.
    std::string snippet(const std::string &name) const
    {
        size_t start = 0;
        void *found = vx_tst_longest_suffix(ctx_->expansions, name.c_str(), &start);
        return found ? static_cast<const char *>(found) : "";
    }

    std::string replaced_text() const
    {
        if (!ctx_->replaced_text) return {};
        return std::string(ctx_->replaced_text, ctx_->replaced_length);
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
    std::string out_; // the filled text so far
    size_t kept_ = 0; // bytes of the text being scanned already in out_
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
