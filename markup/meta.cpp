#include "markup/meta.h"

#include <cstdlib>
#include <string>

#include "markup/labels.h"
#include "markup/text_copy.hpp"

// Creates, updates and frees metadata entries. The key is derived once from a source range at
// creation; the value is set later, and each cvl_meta_set_value frees the previous value first.
cvl_meta *cvl_meta_create(const char *source, size_t start, size_t len)
{
    if (!source) return nullptr;
    cvl_meta *meta = static_cast<cvl_meta *>(calloc(1, sizeof *meta));
    if (!meta) return nullptr;
    // On failure the half-made entry is freed, so no entry exists without a key.
    meta->key = cvl_label_from_text(corvelle::without_nul({source + start, len}).c_str());
    if (!meta->key) {
        free(meta);
        return nullptr;
    }
    meta->start = start;
    return meta;
}

void cvl_meta_set_value(cvl_meta *meta, const char *text)
{
    if (!meta || !text) return;
    free(meta->value);
    meta->value = cvl_text_clean(text, false);
}

void cvl_meta_destroy(cvl_meta *meta)
{
    if (!meta) return;
    free(meta->key);
    free(meta->value);
    free(meta);
}
