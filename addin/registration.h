// Registration of the add-in: the COM class under its ProgIDs with the library's full path, the
// type library, and the entry that lists the add-in among Excel's COM add-ins for this user.
#pragma once

#include <string>

#include "platform/com/types.h"

// Writes every key and value of the registration (ForceRemove keys are deleted first) with
// modulePath as the InprocServer32 path. S_OK, or the first failing HRESULT.
HRESULT RegisterAddin(const std::u16string& modulePath);
// Removes what RegisterAddin wrote, leaving the shared roots (CLSID, TypeLib, Interface) alone.
HRESULT UnregisterAddin();
