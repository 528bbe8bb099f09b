// Creating COM objects the way a host does: ProgID -> CLSID through HKEY_CLASSES_ROOT, CLSID ->
// the InprocServer32 library, which is loaded and asked for its class factory. Loaded libraries
// stay loaded until CoFreeUnusedLibraries finds them willing to unload (DllCanUnloadNow).
#pragma once

#include <string>

#include "platform/com/com.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// CO_E_CLASSSTRING when the ProgID is not registered (or its CLSID value is malformed); the
// registry's own error as an HRESULT (HRESULT_FROM_WIN32(ERROR_BADDB), ...) when it cannot be read.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// REGDB_E_CLASSNOTREG when the class or its InprocServer32 path is missing; CO_E_DLLNOTFOUND
// when the library cannot be loaded or lacks DllGetClassObject.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid, void** ppv);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);
// Unloads the libraries whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// The signatures of an in-process server's exports.
using PFN_DllGetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
using PFN_DllCanUnloadNow = HRESULT (*)();
