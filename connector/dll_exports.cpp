// The exports of the connector library: its class factory, the unload test, and registration as
// a COM server and as an Excel add-in that loads at start-up.
#include <string>

#include "connector/connector.h"
#include "platform/com/guid.h"
#include "platform/com/module.h"
#include "platform/win/registry.h"
#include "platform/win/shell.h"

namespace {

constexpr const WCHAR* kClassName = u"QuillgridPW Connect Class";
constexpr const WCHAR* kExcelAddinKey = u"Software\\Microsoft\\Office\\Excel\\Addins\\QuillgridPW.Connect";
// LoadBehavior 3: Excel loads the add-in at start-up and it stays loaded.
constexpr DWORD kLoadAtStartup = 3;

HRESULT FromWin32(LSTATUS rc) { return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(rc)); }

// Creates the key when it is missing and writes one value. A null name sets the key's default
// value, which is where COM looks for class names, CLSIDs and server paths; `size` is in bytes.
HRESULT SetValue(HKEY root, const std::u16string& path, LPCWSTR name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  LSTATUS rc = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                               nullptr);
  if (rc != ERROR_SUCCESS) return FromWin32(rc);
  rc = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return FromWin32(rc);
}

HRESULT SetString(HKEY root, const std::u16string& path, LPCWSTR name, const std::u16string& text) {
  return SetValue(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

HRESULT DeleteTree(HKEY root, const std::u16string& path) {
  const LSTATUS rc = RegDeleteTreeW(root, path.c_str());
  // A tree that is already gone counts as deleted, so a first registration and a repeated
  // unregistration both succeed.
  return rc == ERROR_FILE_NOT_FOUND ? S_OK : FromWin32(rc);
}

std::u16string ClsidKey() { return u"CLSID\\" + GuidToString(projectwise::CLSID_QuillgridPWConnect); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid != projectwise::CLSID_QuillgridPWConnect) return CLASS_E_CLASSNOTAVAILABLE;
  // The caller's reference comes from QueryInterface, so an interface the factory lacks is
  // reported by its error code.
  return MakeCom<ClassFactory<CQuillgridPWConnect>>()->QueryInterface(riid, ppv);
}

// S_FALSE keeps the library loaded while the module lock count is above zero.
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  WCHAR path[4096] = {};
  // An address within this library is passed because a null handle would name the host process
  // instead. A failure here returns before anything is written to the registry.
  if (!GetModuleFileNameW(reinterpret_cast<HMODULE>(&DllRegisterServer), path, 4096)) return SELFREG_E_CLASS;
  const std::u16string clsid = GuidToString(projectwise::CLSID_QuillgridPWConnect);
  HRESULT hr = S_OK;
  // Keeps the first failure but lets the later steps run: if the second and fourth writes fail,
  // the others are still made and the second's error is returned.
  auto step = [&hr](HRESULT r) {
    if (SUCCEEDED(hr) && FAILED(r)) hr = r;
  };
  step(SetString(HKEY_CLASSES_ROOT, projectwise::kConnectorProgId, nullptr, kClassName));
  step(SetString(HKEY_CLASSES_ROOT, std::u16string(projectwise::kConnectorProgId) + u"\\CLSID", nullptr, clsid));
  // Clears values left by an earlier registration. It must come before the writes below, which it
  // would otherwise delete.
  step(DeleteTree(HKEY_CLASSES_ROOT, ClsidKey()));
  step(SetString(HKEY_CLASSES_ROOT, ClsidKey(), nullptr, kClassName));
  step(SetString(HKEY_CLASSES_ROOT, ClsidKey() + u"\\ProgID", nullptr, projectwise::kConnectorProgId));
  step(SetString(HKEY_CLASSES_ROOT, ClsidKey() + u"\\InprocServer32", nullptr, path));
  // With "Apartment", COM creates the object in a single-threaded apartment and delivers its calls
  // on that thread, which matters because m_app is used without a lock.
  step(SetString(HKEY_CLASSES_ROOT, ClsidKey() + u"\\InprocServer32", u"ThreadingModel", u"Apartment"));
  // The add-in entry goes under the current user, so Excel loads the connector only for the user
  // who ran the registration, whereas the class is written through HKEY_CLASSES_ROOT.
  step(SetString(HKEY_CURRENT_USER, kExcelAddinKey, u"FriendlyName", u"Quillgrid for ProjectWise"));
  step(SetString(HKEY_CURRENT_USER, kExcelAddinKey, u"Description", u"Quillgrid for ProjectWise"));
  step(SetValue(HKEY_CURRENT_USER, kExcelAddinKey, u"LoadBehavior", REG_DWORD, &kLoadAtStartup, sizeof kLoadAtStartup));
  return hr;
}

// Removes the three trees that registration writes, trying each even if an earlier one fails and
// returning the first error. The connector's own data under kConnectorKey is left in place, so
// document entries and the last reported state survive.
__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  HRESULT hr = S_OK;
  auto step = [&hr](HRESULT r) {
    if (SUCCEEDED(hr) && FAILED(r)) hr = r;
  };
  step(DeleteTree(HKEY_CLASSES_ROOT, projectwise::kConnectorProgId));
  step(DeleteTree(HKEY_CLASSES_ROOT, ClsidKey()));
  step(DeleteTree(HKEY_CURRENT_USER, kExcelAddinKey));
  return hr;
}
}
