// Outline (OPML) and mind-map sources to dialect text. Their readers are not
// part of this build: every form gives NULL and says so on standard error.
#include <cstdio>

#include "markup/api.h"

namespace
{

DString *unavailable(const char *what)
{
    fprintf(stderr, "%s import is not available in this build: nothing converted.\n", what);
    return nullptr;
}

} // namespace

extern "C" {

DString *cvl_engine_opml_to_text(cvl_engine *engine)
{
    return engine ? unavailable("OPML") : nullptr;
}

DString *cvl_text_opml_to_text(const char *text)
{
    return text ? unavailable("OPML") : nullptr;
}

DString *cvl_dstring_opml_to_text(DString *text)
{
    return text ? unavailable("OPML") : nullptr;
}

DString *cvl_engine_itmz_to_text(cvl_engine *engine)
{
    return engine ? unavailable("Mind-map") : nullptr;
}

DString *cvl_text_itmz_to_text(const char *text)
{
    return text ? unavailable("Mind-map") : nullptr;
}

DString *cvl_dstring_itmz_to_text(DString *text)
{
    return text ? unavailable("Mind-map") : nullptr;
}

} // extern "C"
