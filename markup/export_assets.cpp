// The asset table of an export: each resource once, under a generated name.
#include <cstdio>
#include <cstdlib>

#include "markup/export.h"
#include "markup/random.h"

extern "C" cvl_asset *cvl_asset_find(cvl_writer_state *state, const char *url)
{
    if (!state || !url || !state->assets) return nullptr;
    return cvl_asset_table_find(state->assets, url);
}

extern "C" void cvl_asset_store(cvl_writer_state *state, const char *url)
{
    if (!state || !url || cvl_asset_find(state, url)) return;
    if (!state->assets && !(state->assets = cvl_asset_table_create())) {
        fputs("Out of memory for the asset table.\n", stderr);
        exit(-1);
    }
    cvl_asset *asset = cvl_asset_create(url);
    // Names come from rand(), which random footnote ids reseed to the same
    // value at each use of a note: a name drawn again would let one
    // resource overwrite another in a package.
    while (asset && cvl_asset_table_has_name(state->assets, asset->stored_name)) {
        free(asset->stored_name);
        if (!(asset->stored_name = cvl_uuid_new())) {
            cvl_asset_destroy(asset);
            asset = nullptr;
        }
    }
    if (!asset) {
        fputs("Out of memory for an asset.\n", stderr);
        exit(-1);
    }
    cvl_asset_table_add(state->assets, asset);
}
