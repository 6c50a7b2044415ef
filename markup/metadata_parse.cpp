// Placeholder until the metadata records land: a metadata block keeps its
// lines (the block grammar already leaves them whole) but no entries are read
// from it yet.
#include "markup/engine.h"

extern "C" void cvl_metadata_parse(cvl_engine *engine, token *block)
{
    (void)engine;
    (void)block;
}
