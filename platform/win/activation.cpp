#include "platform/win/activation.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "base/utf.h"

namespace {

struct LoadedLibrary {
  std::u16string path;
  void* handle;
};

std::mutex g_mutex;
std::vector<LoadedLibrary> g_libraries;

// Reads the default value of HKEY_CLASSES_ROOT\path; empty when missing. *status (when given)
// receives the result of opening the key, so that a registry that cannot be read is not taken for
// a class that is not registered.
std::u16string ReadDefault(const std::u16string& path, LONG* status = nullptr) {
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key);
  if (status) *status = rc;
  if (rc != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  std::u16string value;
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ && size) {
    std::vector<WCHAR> buffer(size / sizeof(WCHAR) + 1, 0);
    if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
        ERROR_SUCCESS)
      value = buffer.data();
  }
  RegCloseKey(key);
  return value;
}

void* LoadLibraryOnce(const std::u16string& path) {
  std::lock_guard lock(g_mutex);
  for (const auto& lib : g_libraries)
    if (lib.path == path) return lib.handle;
  void* handle = dlopen(Utf16ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "quillgrid: cannot load %s: %s\n", Utf16ToUtf8(path).c_str(), dlerror());
    return nullptr;
  }
  g_libraries.push_back({path, handle});
  return handle;
}

}  // namespace

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  LONG status = ERROR_SUCCESS;
  std::u16string text = ReadDefault(std::u16string(progId) + u"\\CLSID", &status);
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(status);
  auto guid = GuidFromString(text);
  if (!guid) return CO_E_CLASSSTRING;
  *clsid = *guid;
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::u16string path = ReadDefault(u"CLSID\\" + GuidToString(clsid) + u"\\InprocServer32");
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  void* handle = LoadLibraryOnce(path);
  if (!handle) return CO_E_DLLNOTFOUND;
  auto getClassObject = reinterpret_cast<PFN_DllGetClassObject>(dlsym(handle, "DllGetClassObject"));
  if (!getClassObject) return CO_E_DLLNOTFOUND;
  return getClassObject(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, ppv);
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries() {
  std::lock_guard lock(g_mutex);
  for (auto it = g_libraries.begin(); it != g_libraries.end();) {
    auto canUnload = reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(it->handle, "DllCanUnloadNow"));
    if (canUnload && canUnload() == S_OK) {
      dlclose(it->handle);
      it = g_libraries.erase(it);
    } else {
      ++it;
    }
  }
}
