// The add-in's own module: the resources (dialog templates, strings, images) every entry point
// makes current before it runs, so that they come from the add-in's file and not the host's.
#pragma once

#include "platform/mfc/resources.h"
#include "res/res.h"

// Makes the add-in's module current for the rest of the scope and restores the previous one.
#define QG_ADDIN_MODULE_STATE() CModuleStateGuard qgModuleState_(QuillgridResources())
