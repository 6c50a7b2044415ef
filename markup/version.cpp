// The engine's version.
#include <cstring>

#include "markup/api.h"

extern "C" char *cvl_version_string(void)
{
    return strdup("6.4.0");
}
