#include "app/addin_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/com/guid.h"
#include "platform/win/activation.h"
#include "platform/win/registry.h"
#include "base/utf.h"

namespace qg_app {

namespace {
constexpr const char* kLibraryName = "libquillgrid-addin.so";
}

std::string BundledAddinLibrary() { return BundledLibrary(kLibraryName); }
std::string BundledConnectorLibrary() { return BundledLibrary("libquillgrid-connector.so"); }

std::string BundledLibrary(const char* fileName) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  for (const fs::path& candidate : {exe.parent_path() / ".." / "lib" / fileName, exe.parent_path() / fileName}) {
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

namespace {

// The library the registry names for the class, or "" when it names none.
std::string RegisteredLibrary(const CLSID& clsid) {
  HKEY key = nullptr;
  const std::u16string path = u"CLSID\\" + GuidToString(clsid) + u"\\InprocServer32";
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  WCHAR buffer[4096] = {};
  DWORD type = 0, size = sizeof buffer - sizeof(WCHAR);
  const LONG rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_SZ ? Utf16ToUtf8(buffer) : std::string();
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return !a.empty() && std::filesystem::equivalent(a, b, ec);
}

}  // namespace

HRESULT CreateAddin(CComPtr<IXQGAddin>& addin, bool registerIfMissing) {
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(kAddinProgId, &clsid);
  // A ProgID that is missing calls for registering, and so does one whose library is another
  // build's: the add-in runs against this program's Excel stand-in, whose interfaces must be the
  // ones it was built with. A registry that cannot be read (corrupt, locked) would fail
  // registering too, and its own error is the one to tell.
  std::string library;
  const char* why = nullptr;
  if (registerIfMissing && hr == CO_E_CLASSSTRING) {
    library = BundledAddinLibrary();
    why = "the add-in is not registered";
  } else if (registerIfMissing && SUCCEEDED(hr)) {
    library = BundledAddinLibrary();
    if (!library.empty() && !SameFile(RegisteredLibrary(clsid), library)) why = "the registered add-in is another build's";
  }
  if (why) {
    if (library.empty()) return hr;
    std::fprintf(stderr, "quillgrid: %s; registering %s\n", why, library.c_str());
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
