// The exports of the add-in library: the class factory of CXQGAddin, the unload test, and
// self-registration with the library's own full path.
#include "addin/registration.h"
#include "addin/xqg_addin.h"
#include "platform/com/module.h"
#include "platform/win/shell.h"

namespace {

// Creates one new CXQGAddin per request.
class CXQGAddinFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is a static object: its references only keep the module loaded.
  ULONG AddRef() override { return static_cast<ULONG>(ModuleLock()); }
  ULONG Release() override { return static_cast<ULONG>(ModuleUnlock()); }

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* addin = new CXQGAddin;
    addin->AddRef();
    HRESULT hr = addin->QueryInterface(riid, ppv);
    addin->Release();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock)
      ModuleLock();
    else
      ModuleUnlock();
    return S_OK;
  }
};

CXQGAddinFactory g_factory;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid != CLSID_XQGAddin) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  WCHAR path[4096] = {};
  if (!GetModuleFileNameW(reinterpret_cast<HMODULE>(&DllRegisterServer), path, 4096)) return SELFREG_E_CLASS;
  return RegisterAddin(path);
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return UnregisterAddin(); }
}
