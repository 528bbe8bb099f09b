// Finding, registering and creating the add-in as a host does.
#pragma once

#include <string>

#include "addin/interfaces.h"
#include "platform/com/com.h"

namespace qg_app {

// A library built beside the program: <dir>/../lib/<fileName>, else <dir>/<fileName>, where dir
// holds the running executable. Empty when neither exists.
std::string BundledLibrary(const char* fileName);

// The add-in library built beside the program: <dir>/../lib/libquillgrid-addin.so, else
// <dir>/libquillgrid-addin.so, where dir holds the running executable. Empty when neither exists.
std::string BundledAddinLibrary();
// The ProjectWise connector's library built beside the program (libquillgrid-connector.so, found
// as above); empty when there is none.
std::string BundledConnectorLibrary();

// Loads the library and calls its DllRegisterServer or DllUnregisterServer, as regsvr32 does.
// Gives the HRESULT, or CO_E_DLLNOTFOUND with a message in error when it cannot be loaded.
HRESULT CallRegistrationExport(const std::string& library, bool unregister, std::string& error);

// Creates the add-in by its ProgID through the registry (ProgID -> CLSID -> InprocServer32 ->
// the library's class factory). With registerIfMissing set, registers the bundled library first
// and says so on stderr when the ProgID is not registered or names another library (another
// build's add-in would run against interfaces it was not built with); a registry that cannot be
// read gives its error (HRESULT_FROM_WIN32 of the registry's code) without registering.
HRESULT CreateAddin(CComPtr<IXQGAddin>& addin, bool registerIfMissing);

}  // namespace qg_app
