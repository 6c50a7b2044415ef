/*
 * Keeps the assets of an export, each owning a copied url and a generated stored name. The table
 * holds them in insertion order in a vector, with a hash map from url and a set of names whose
 * string_views point into the assets' own strings. Those views stay valid because nothing removes
 * an entry, and assets are freed only when the whole table is destroyed. Callers create an asset,
 * add it (ownership passes on success), then look it up by url or walk the table with count and
 * at.
 */
#include "markup/asset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "markup/random.h"

struct cvl_asset_table {
    std::vector<cvl_asset *> in_order;
    std::unordered_map<std::string_view, cvl_asset *> by_url; // views into each asset's url
    std::unordered_set<std::string_view> names;               // views into each stored_name
};

cvl_asset *cvl_asset_create(const char *url)
{
    if (!url) return nullptr;
    cvl_asset *asset = static_cast<cvl_asset *>(calloc(1, sizeof *asset));
    if (!asset) return nullptr;
    asset->url = strdup(url);
    asset->stored_name = cvl_uuid_new();
    // calloc zeroed both fields, so destroy can free a partly built asset.
    if (!asset->url || !asset->stored_name) {
        cvl_asset_destroy(asset);
        return nullptr;
    }
    return asset;
}

void cvl_asset_destroy(cvl_asset *asset)
{
    if (!asset) return;
    free(asset->url);
    free(asset->stored_name);
    free(asset);
}

cvl_asset_table *cvl_asset_table_create(void)
{
    return new (std::nothrow) cvl_asset_table;
}

void cvl_asset_table_destroy(cvl_asset_table *table)
{
    if (!table) return;
    for (cvl_asset *asset : table->in_order)
        cvl_asset_destroy(asset);
    delete table;
}

bool cvl_asset_table_add(cvl_asset_table *table, cvl_asset *asset)
{
    if (!table || !asset || !asset->url) return false;
    try {
        // Emplacing first means a duplicate url leaves in_order and names untouched, and the
        // caller keeps the asset.
        if (!table->by_url.emplace(asset->url, asset).second) return false;
        table->in_order.push_back(asset);
        if (asset->stored_name) table->names.emplace(asset->stored_name);
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "Out of memory in the asset table.\n");
        // A bad_alloc ends the process rather than escaping through the C interface.
        exit(-1);
    }
    return true;
}

cvl_asset *cvl_asset_table_find(const cvl_asset_table *table, const char *url)
{
    if (!table || !url) return nullptr;
    auto found = table->by_url.find(url);
    return found == table->by_url.end() ? nullptr : found->second;
}

bool cvl_asset_table_has_name(const cvl_asset_table *table, const char *stored_name)
{
    return table && stored_name && table->names.count(stored_name) > 0;
}

size_t cvl_asset_table_count(const cvl_asset_table *table)
{
    return table ? table->in_order.size() : 0;
}

cvl_asset *cvl_asset_table_at(const cvl_asset_table *table, size_t index)
{
    if (!table || index >= table->in_order.size()) return nullptr;
    return table->in_order[index];
}
