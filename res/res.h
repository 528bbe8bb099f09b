// The add-in's resource module (compiled from res/en and res/ja into qg_res). Entry points make
// it current with CModuleStateGuard guard(QuillgridResources()); ids are in res/resource.h.
#pragma once

#include "platform/win/window.h"

HINSTANCE QuillgridResources();
