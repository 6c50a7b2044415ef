/*
 * Builds and frees link records and their attribute lists. cvl_link_create makes a zeroed record,
 * derives both label keys from the borrowed label token, copies the cleaned url and the title, and
 * hands attribute_text to cvl_attr_list_parse. That parser walks the text with the scanners,
 * builds each attribute with attr_new and chains it through a pointer to the last next field.
 * cvl_link_destroy frees every text and the list it owns, but not the label token.
 */
#include "markup/link.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "markup/blanks.hpp"
#include "markup/labels.h"
#include "markup/scanners.h"
#include "markup/text_copy.hpp"

namespace
{

// Takes over key, freeing it when the record can't be allocated; value is copied, so a failed
// strdup leaves value NULL, which cvl_attr_list_parse treats as running out of memory.
cvl_attr *attr_new(char *key, const char *value)
{
    cvl_attr *attr = static_cast<cvl_attr *>(calloc(1, sizeof *attr));
    if (!attr) {
        free(key);
        return nullptr;
    }
    attr->key = key;
    if (value) attr->value = strdup(value);
    return attr;
}

} // namespace

cvl_attr *cvl_attr_create(char *key, char *value)
{
    if (value) {
        size_t len = strlen(value);
        // Works in the caller's buffer: for "x" the trailing quote is overwritten, giving "x, and
        // the pointer then steps past the leading quote to x.
        if (len > 0 && value[len - 1] == '"') value[--len] = '\0';
        if (value[0] == '"') value++;
    }
    return attr_new(key, value);
}

// Each attribute is read within the bytes its scanner matched, so the blanks
// the scanner allows after "=" and either kind of quote come out as the user
// meant them; a boolean attribute ("loop") has no value to write and is
// passed over, so the attributes after it are kept.
cvl_attr *cvl_attr_list_parse(const char *text)
{
    if (!text) return nullptr;
    cvl_attr *first = nullptr;
    cvl_attr **link = &first;
    size_t p = 0;
    while (text[p]) {
        const size_t n = cvl_scan_attr(text + p);
        // When no key=value attribute matches here, a bare flag is skipped by its length; when
        // neither matches, parsing ends and the attributes read so far are returned.
        if (n == 0) {
            const size_t flag = cvl_scan_bool_attr(text + p);
            if (flag == 0) break;
            p += flag;
            continue;
        }
        // end bounds the whole match, so the value runs from after the blanks following "=" up to
        // it; for ` id="y"` the key is id and the value is "y".
        const size_t end = p + n;
        p += cvl_scan_spnl(text + p);
        const size_t key_len = cvl_scan_attr_name(text + p);
        char *key = corvelle::heap_copy(std::string(text + p, key_len));
        p += key_len + 1; // the name and its "="
        while (corvelle::blank_at(text + p))
            p += corvelle::blank_at(text + p);
        std::string value(text + p, end - p);
        // Quotes are removed only as a matching pair at both ends: 'a" keeps both characters.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        p = end;
        cvl_attr *attr = key ? attr_new(key, value.c_str()) : nullptr;
        // A NULL key gives no attribute, and cvl_attr_list_destroy on NULL frees nothing. Either
        // way the list built before this attribute is still returned.
        if (!attr || !attr->value) {
            cvl_attr_list_destroy(attr);
            break;
        }
        *link = attr;
        link = &attr->next;
    }
    return first;
}

void cvl_attr_list_destroy(cvl_attr *list)
{
    while (list) {
        cvl_attr *next = list->next;
        free(list->key);
        free(list->value);
        free(list);
        list = next;
    }
}

cvl_link *cvl_link_create(const char *source, token *label, const char *url, const char *title,
                          const char *attribute_text, uint16_t kind)
{
    cvl_link *link = static_cast<cvl_link *>(calloc(1, sizeof *link));
    if (!link) return nullptr;
    link->label = label;
    // Without both label and source, both keys stay NULL from calloc.
    if (label && source) {
        link->clean_form = cvl_pair_inner_text_clean(source, label, true);
        link->label_form = cvl_label_from_token(source, label);
    }
    link->url = cvl_text_clean(url, false);
    if (title) link->title = strdup(title);
    if (attribute_text) link->attributes = cvl_attr_list_parse(attribute_text);
    link->kind = kind;
    return link;
}

void cvl_link_destroy(cvl_link *link)
{
    if (!link) return;
    free(link->label_form);
    free(link->clean_form);
    free(link->url);
    free(link->title);
    cvl_attr_list_destroy(link->attributes);
    free(link);
}
