/*
 * Applies front-to-back replacements to a note copy by building the edited text in out_, with
 * done_ counting the copy bytes already passed over; finish moves that text into the copy.
 * insert_verbatim inserts raw bytes, NULs included.
 */
#include "editing/vx_copy_edits.hpp"

#include <cstring>
#include <string>
#include <utility>

namespace vexlo
{

copy_edits::copy_edits(DString *copy) : copy_(copy), out_(d_string_new("")) {}

copy_edits::~copy_edits()
{
    finish();
    d_string_free(out_, true);
}

const char *copy_edits::text_at(uint64_t at)
{
    if (at < out_->length) finish();
    return copy_->text + done_ + (at - out_->length);
}

void copy_edits::replace(uint64_t start, uint64_t length, std::string_view bytes, bool verbatim)
{
    if (start < out_->length) finish();
    if (start > this->length() || length > this->length() - start) {
        finish();
        d_string_erase(copy_, start, length);
        d_string_insert_bytes(copy_, start, bytes.data(), bytes.size());
        return;
    }
    // Maps a position in the edited view to an offset in the copy: with out_ 10 bytes long, done_
    // 8 and start 12, at is 10.
    const uint64_t at = done_ + (start - out_->length);
    d_string_append_bytes(out_, copy_->text + done_, at - done_);
    if (verbatim)
        d_string_append_bytes(out_, bytes.data(), bytes.size());
    else
        d_string_insert_bytes(out_, out_->length, bytes.data(), bytes.size());
    done_ = at + length;
}

void copy_edits::finish()
{
    if (out_->length == 0 && done_ == 0) return;
    d_string_append_bytes(out_, copy_->text + done_, copy_->length - done_);
    // copy_ now holds the built text, and out_ the old buffer, which is emptied for the next
    // edits.
    std::swap(*copy_, *out_);
    d_string_erase(out_, 0, static_cast<size_t>(-1));
    done_ = 0;
}

void insert_verbatim(DString *s, uint64_t pos, const char *bytes, uint64_t n)
{
    if (!s || !bytes || n == 0) return;
    if (!memchr(bytes, '\0', n)) {
        d_string_insert_bytes(s, pos, bytes, n);
        return;
    }
    const std::string copy(bytes, n); // the bytes may lie in s itself
    d_string_insert_bytes(s, pos, copy.data(), n);
    // The insertion stopped at the first NUL and padded with NULs, so the saved bytes are written
    // over the padded span.
    if (pos + n <= s->length) memcpy(s->text + pos, copy.data(), n);
}

} // namespace vexlo
