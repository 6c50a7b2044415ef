/*
 * Builds a key and value pair from two tokens: the key is the pair's inner text, the value its
 * cleaned, unlowered text, each with its cached length; destroy frees both strings and the record.
 */
#include <cstdlib>
#include <cstring>

#include "markup/definitions.h"
#include "markup/labels.h"

cvl_keyed_text *cvl_keyed_text_create(const char *source, token *key_pair, token *value)
{
    if (!source || !key_pair || !value) return nullptr;
    // Zeroed, so destroy can free a half-built record whose missing string is still NULL.
    cvl_keyed_text *text = static_cast<cvl_keyed_text *>(calloc(1, sizeof *text));
    if (!text) return nullptr;
    text->key = cvl_pair_inner_text(source, key_pair);
    text->value = cvl_token_text_clean(source, value, false);
    if (!text->key || !text->value) {
        cvl_keyed_text_destroy(text);
        return nullptr;
    }
    text->key_len = strlen(text->key);
    text->value_len = strlen(text->value);
    return text;
}

void cvl_keyed_text_destroy(cvl_keyed_text *text)
{
    if (!text) return;
    free(text->key);
    free(text->value);
    free(text);
}
