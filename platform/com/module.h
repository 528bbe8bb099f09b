// The module's lock count: live objects and LockServer(TRUE) calls keep the server loaded, and
// DllCanUnloadNow answers S_OK only when the count is zero.
#pragma once

#include "platform/com/types.h"

LONG ModuleLock();    // returns the new count
LONG ModuleUnlock();  // returns the new count
LONG ModuleLockCount();
