#include "app/addin_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/win/activation.h"
#include "platform/win/utf.h"

namespace qg_app {

namespace {
constexpr const char* kLibraryName = "libquillgrid-addin.so";
}

std::string BundledAddinLibrary() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  for (const fs::path& candidate : {exe.parent_path() / ".." / "lib" / kLibraryName, exe.parent_path() / kLibraryName}) {
    if (fs::exists(candidate, ec)) return fs::canonical(candidate, ec).string();
  }
  return {};
}

HRESULT CallRegistrationExport(const std::string& library, bool unregister, std::string& error) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : "cannot load the library";
    return CO_E_DLLNOTFOUND;
  }
  using Export = HRESULT (*)();
  auto fn = reinterpret_cast<Export>(dlsym(handle, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
  if (!fn) {
    error = library + " is not an add-in library (no registration export)";
    dlclose(handle);
    return CO_E_DLLNOTFOUND;
  }
  HRESULT hr = fn();
  dlclose(handle);
  return hr;
}

HRESULT CreateAddin(CComPtr<IXQGAddin>& addin, bool registerIfMissing) {
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(kAddinProgId, &clsid);
  // Only a ProgID that is missing calls for registering; a registry that cannot be read (corrupt,
  // locked) would fail registering too, and its own error is the one to tell.
  if (hr == CO_E_CLASSSTRING && registerIfMissing) {
    std::string library = BundledAddinLibrary();
    if (library.empty()) return hr;
    std::fprintf(stderr, "quillgrid: the add-in is not registered; registering %s\n", library.c_str());
    std::string error;
    hr = CallRegistrationExport(library, false, error);
    if (FAILED(hr)) {
      if (!error.empty()) std::fprintf(stderr, "quillgrid: %s\n", error.c_str());
      return hr;
    }
    hr = CLSIDFromProgID(kAddinProgId, &clsid);
  }
  if (FAILED(hr)) return hr;
  IXQGAddin* p = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IXQGAddin::iid, reinterpret_cast<void**>(&p));
  if (SUCCEEDED(hr)) addin.Attach(p);
  return hr;
}

}  // namespace qg_app
