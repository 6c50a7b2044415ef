// Metadata blocks: "Key: value" lines, values continued on following lines.
#include <cstdio>
#include <cstring>
#include <string>

#include "markup/engine.h"
#include "markup/meta.h"
#include "markup/metadata_line.hpp"
#include "markup/scanners.h"

namespace
{

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool is_line_end(char c)
{
    return c == '\n' || c == '\r';
}

// Turns the line tokens of one metadata block into entries on the engine's metadata stack. Each
// key line starts an entry, and the lines up to the next key line build its value in value_, which
// is handed to the entry only when the next entry starts or finish is called.
class MetadataReader
{
  public:
    MetadataReader(cvl_engine *engine) : engine_(engine), source_(engine->source->text) {}

    void read(token *line)
    {
        size_t start = line->start;
        size_t end = line->start + line->len;
        switch (line->type) {
        case TOKEN_LINE_SETEXT_2: // the dash lines that open and close the block
        case TOKEN_LINE_META_RULE:
            return;
        // Indented continuation lines lose their leading spaces and tabs; plain and dash-row lines
        // are appended as they are.
        case TOKEN_LINE_INDENTED_TAB:
        case TOKEN_LINE_INDENTED_SPACE:
            while (start < end && is_blank(source_[start]))
                start++;
            continue_value(start, end);
            return;
        case TOKEN_LINE_PLAIN:
        case TOKEN_LINE_TABLE_SEPARATOR: // a row of dashes and bars has no key
            continue_value(start, end);
            return;
        case TOKEN_LINE_TABLE:
            // A line holding bars is classed as a table row but may still be "Key: a|b";
            // starts_metadata_entry decides, and any other such line continues the value.
            if (corvelle::starts_metadata_entry(source_ + start, source_ + engine_->source->length))
                start_entry(start, end);
            else
                continue_value(start, end);
            return;
        case TOKEN_LINE_META:
            start_entry(start, end);
            return;
        // Any other line type is unexpected inside a block: it is reported on stderr with its
        // token tree and adds nothing.
        default:
            fputs("ERROR!\n", stderr);
            token_print_tree(line, nullptr);
        }
    }

    // The last entry receives what is left in the buffer.
    void finish() { close_entry(); }

  private:
    void continue_value(size_t start, size_t end)
    {
        value_ += '\n';
        value_.append(source_ + start, end - start);
    }

    void start_entry(size_t start, size_t end)
    {
        // Lines read before the first key line also gather in value_; with no entry yet,
        // close_entry only discards them.
        close_entry();
        size_t key_len = cvl_scan_meta_key(source_ + start);
        // The scanner is not bound to the line, so clamping keeps end - start - key_len below from
        // wrapping around.
        if (key_len > end - start) key_len = end - start;
        current_ = cvl_meta_create(source_, start, key_len);
        // An entry the stack refuses is freed at once; current_ stays null, so the value gathered
        // for it is later dropped.
        if (current_ && !stack_push(engine_->metadata_stack, current_)) {
            cvl_meta_destroy(current_);
            current_ = nullptr;
        }
        // The rest of the line after the colon, without its line end.
        const char *colon = static_cast<const char *>(
            memchr(source_ + start + key_len, ':', end - start - key_len));
        // Without a colon the value stays empty, since close_entry has already cleared it.
        if (!colon) return;
        size_t value_start = colon - source_ + 1;
        while (end > value_start && is_line_end(source_[end - 1]))
            end--;
        value_.assign(source_ + value_start, end - value_start);
    }

    void close_entry()
    {
        if (current_) cvl_meta_set_value(current_, value_.c_str());
        value_.clear();
    }

    cvl_engine *engine_;
    const char *source_;
    cvl_meta *current_ = nullptr;
    std::string value_;
};

} // namespace

void cvl_metadata_parse(cvl_engine *engine, token *block)
{
    if (!engine || !engine->source || !block) return;
    MetadataReader reader(engine);
    for (token *line = block->child; line; line = line->next)
        reader.read(line);
    reader.finish();
}

void cvl_metadata_print(cvl_engine *engine)
{
    if (!engine) return;
    for (size_t i = 0; i < engine->metadata_stack->count; i++) {
        const cvl_meta *m = static_cast<const cvl_meta *>(engine->metadata_stack->items[i]);
        fprintf(stderr, "'%s': '%s'\n", m->key, m->value ? m->value : "");
    }
}
