// The modules of the library that keep state in an editing context, or
// provide steps of the replace pipeline, join the context here.
#ifndef JW_EDITING_VX_MODULES_HPP
#define JW_EDITING_VX_MODULES_HPP

#include "editing/vx_context.h"

// Called by vx_new once the text, the options and the range arrays exist:
// installs the pipeline steps and sets up each module's state.
void vx_modules_attach(Vexlo *ctx);
// Called by vx_free before the text and the range arrays go: releases each
// module's state.
void vx_modules_release(Vexlo *ctx);

#endif
