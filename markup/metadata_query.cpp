// Metadata queries: whether the text begins with a metadata block, the value
// of a key, the list of keys. The entries are always read from the source as
// it is now: entries left from an earlier parse may describe a text that has
// since been edited (by a metadata edit, for one), even at the same length.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "markup/api.h"
#include "markup/block_parser.h"
#include "markup/labels.h"
#include "markup/lines.h"
#include "markup/link.h"
#include "markup/meta.h"
#include "markup/note.h"
#include "markup/scanners.h"
#include "markup/temporary_engine.hpp"

namespace
{

template <typename T> void truncate_owned(stack *s, size_t count, void (*destroy)(T *))
{
    while (s && s->count > count)
        destroy(static_cast<T *>(stack_pop(s)));
}

// The lists a parse of the text's head may fill, restored afterwards so that
// only the metadata entries remain with the engine.
class stack_counts
{
  public:
    explicit stack_counts(cvl_engine *e)
        : e_(e), abbreviations_(e->abbreviation_stack->count), citations_(e->citation_stack->count),
          footnotes_(e->footnote_stack->count), glossary_(e->glossary_stack->count),
          links_(e->link_stack->count), definition_blocks_(e->definition_block_stack->count),
          headers_(e->header_stack->count), tables_(e->table_stack->count)
    {
    }
    ~stack_counts()
    {
        truncate_owned(e_->abbreviation_stack, abbreviations_, cvl_note_destroy);
        truncate_owned(e_->citation_stack, citations_, cvl_note_destroy);
        truncate_owned(e_->footnote_stack, footnotes_, cvl_note_destroy);
        truncate_owned(e_->glossary_stack, glossary_, cvl_note_destroy);
        truncate_owned(e_->link_stack, links_, cvl_link_destroy);
        e_->definition_block_stack->count = definition_blocks_;
        e_->header_stack->count = headers_;
        e_->table_stack->count = tables_;
    }
    stack_counts(const stack_counts &) = delete;
    stack_counts &operator=(const stack_counts &) = delete;

  private:
    cvl_engine *e_;
    size_t abbreviations_, citations_, footnotes_, glossary_, links_;
    size_t definition_blocks_, headers_, tables_;
};

// Whether the text may begin with a metadata block, without parsing: a
// metadata line first, or a key line after a first line that is a "-"
// rule, which the line classifier lets open a block in any of its forms
// ("--" too).
bool may_open_metadata(const char *text)
{
    if (cvl_scan_meta_line(text) != 0) return true;
    if (cvl_scan_rule(text) == 0 || text[strspn(text, " \xC2\xA0")] != '-') return false;
    const char *line_end = text + strcspn(text, "\r\n");
    if (*line_end == '\0') return false;
    const char *next = line_end + (line_end[0] == '\r' && line_end[1] == '\n' ? 2 : 1);
    return isalnum(static_cast<unsigned char>(*next)) && cvl_scan_meta_line(next) != 0;
}

char *copy_of(const char *text)
{
    return text ? strdup(text) : nullptr;
}

} // namespace

extern "C" {

bool cvl_engine_has_metadata(cvl_engine *engine, size_t *end)
{
    if (!engine) return false;
    if (end) *end = 0;
    cvl_engine_retire_metadata(engine);
    const char *text = engine->source ? engine->source->text : nullptr;
    if (!text || !may_open_metadata(text)) return false;

    // Only the head up to the first empty line can hold the block.
    stack_counts counts(engine);
    token *head = cvl_tokenize_range(engine, 0, engine->source->length, true);
    if (!head) return false;
    cvl_block_parse(engine, head);
    token *first = head->child;
    bool found = first && first->type == TOKEN_BLOCK_META;
    if (found && end) *end = first->start + first->len;
    token_chain_destroy(head);
    // A metadata block further down the head is not the text's metadata.
    if (!found) cvl_engine_retire_metadata(engine);
    return found;
}

bool cvl_text_has_metadata(const char *text, size_t *end)
{
    temporary_engine temp(text, 0);
    return cvl_engine_has_metadata(temp.get(), end);
}

bool cvl_dstring_has_metadata(DString *text, size_t *end)
{
    temporary_engine temp(text, 0);
    return cvl_engine_has_metadata(temp.get(), end);
}

const char *cvl_engine_metadata_value(cvl_engine *engine, const char *key)
{
    if (!engine || !key) return nullptr;
    if (engine->metadata_stack->count == 0 && !cvl_engine_has_metadata(engine, nullptr))
        return nullptr;
    char *wanted = cvl_label_from_text(key);
    if (!wanted) return nullptr;
    const char *value = nullptr;
    for (size_t i = 0; i < engine->metadata_stack->count; i++) {
        auto *meta = static_cast<cvl_meta *>(engine->metadata_stack->items[i]);
        if (meta->key && strcmp(meta->key, wanted) == 0) {
            value = meta->value ? meta->value : "";
            break;
        }
    }
    free(wanted);
    return value;
}

char *cvl_text_metadata_value(const char *text, const char *key)
{
    temporary_engine temp(text, 0);
    return copy_of(cvl_engine_metadata_value(temp.get(), key));
}

char *cvl_dstring_metadata_value(DString *text, const char *key)
{
    temporary_engine temp(text, 0);
    return copy_of(cvl_engine_metadata_value(temp.get(), key));
}

char *cvl_engine_metadata_keys(cvl_engine *engine)
{
    if (!engine) return nullptr;
    if (engine->metadata_stack->count == 0 && !cvl_engine_has_metadata(engine, nullptr))
        return nullptr;
    std::string keys;
    for (size_t i = 0; i < engine->metadata_stack->count; i++) {
        auto *meta = static_cast<cvl_meta *>(engine->metadata_stack->items[i]);
        keys += meta->key ? meta->key : "";
        keys += '\n';
    }
    return strdup(keys.c_str());
}

char *cvl_text_metadata_keys(const char *text)
{
    temporary_engine temp(text, 0);
    return cvl_engine_metadata_keys(temp.get());
}

char *cvl_dstring_metadata_keys(DString *text)
{
    temporary_engine temp(text, 0);
    return cvl_engine_metadata_keys(temp.get());
}

} // extern "C"
