#include "addin/registration.h"

#include <vector>

#include "addin/interfaces.h"
#include "platform/com/com.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace {

constexpr const WCHAR* kClassName = u"QG2018 Class";
constexpr const WCHAR* kTypeLibHelp = u"Quillgrid2018 5.7 Type Library";
constexpr const WCHAR* kExcelAddinKey = u"Software\\Microsoft\\Office\\Excel\\Addins\\Quillgrid.QG2018";
// The proxy/stub class of OLE Automation interfaces, registered for dual interfaces.
constexpr const WCHAR* kAutomationProxyStub = u"{00020424-0000-0000-C000-000000000046}";

HRESULT FromWin32(LONG rc) { return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(rc)); }

// Sets a value under root\path, creating the key. A null name sets the default value.
HRESULT SetString(HKEY root, const std::u16string& path, LPCWSTR name, const std::u16string& data) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                            nullptr);
  if (rc != ERROR_SUCCESS) return FromWin32(rc);
  rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                      static_cast<DWORD>((data.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return FromWin32(rc);
}

HRESULT SetDword(HKEY root, const std::u16string& path, LPCWSTR name, DWORD data) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                            nullptr);
  if (rc != ERROR_SUCCESS) return FromWin32(rc);
  rc = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  RegCloseKey(key);
  return FromWin32(rc);
}

HRESULT CreateKey(HKEY root, const std::u16string& path) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                            nullptr);
  if (key) RegCloseKey(key);
  return FromWin32(rc);
}

// Deletes root\path with everything below it; a missing key is not an error.
HRESULT DeleteTree(HKEY root, const std::u16string& path) {
  LONG rc = RegDeleteTreeW(root, path.c_str());
  return rc == ERROR_FILE_NOT_FOUND ? S_OK : FromWin32(rc);
}

std::u16string ClsidKey() { return u"CLSID\\" + GuidToString(CLSID_XQGAddin); }
std::u16string TypeLibKey() { return u"TypeLib\\" + GuidToString(LIBID_QUILLGRIDLib); }
std::u16string InterfaceKey() { return u"Interface\\" + GuidToString(IXQGAddin::iid); }

}  // namespace

HRESULT RegisterAddin(const std::u16string& modulePath) {
  const std::u16string clsid = GuidToString(CLSID_XQGAddin);
  const std::u16string clsidKey = ClsidKey();
  HRESULT hr = S_OK;
  auto step = [&hr](HRESULT r) {
    if (SUCCEEDED(hr) && FAILED(r)) hr = r;
  };

  // ProgIDs.
  step(SetString(HKEY_CLASSES_ROOT, kAddinVersionedProgId, nullptr, kClassName));
  step(SetString(HKEY_CLASSES_ROOT, std::u16string(kAddinVersionedProgId) + u"\\CLSID", nullptr, clsid));
  step(SetString(HKEY_CLASSES_ROOT, kAddinProgId, nullptr, kClassName));
  step(SetString(HKEY_CLASSES_ROOT, std::u16string(kAddinProgId) + u"\\CLSID", nullptr, clsid));
  step(SetString(HKEY_CLASSES_ROOT, std::u16string(kAddinProgId) + u"\\CurVer", nullptr, kAddinVersionedProgId));

  // The class; ForceRemove: whatever stood there before goes first.
  step(DeleteTree(HKEY_CLASSES_ROOT, clsidKey));
  step(SetString(HKEY_CLASSES_ROOT, clsidKey, nullptr, kClassName));
  step(SetString(HKEY_CLASSES_ROOT, clsidKey + u"\\ProgID", nullptr, kAddinVersionedProgId));
  step(SetString(HKEY_CLASSES_ROOT, clsidKey + u"\\VersionIndependentProgID", nullptr, kAddinProgId));
  step(DeleteTree(HKEY_CLASSES_ROOT, clsidKey + u"\\Programmable"));
  step(CreateKey(HKEY_CLASSES_ROOT, clsidKey + u"\\Programmable"));
  step(SetString(HKEY_CLASSES_ROOT, clsidKey + u"\\InprocServer32", nullptr, modulePath));
  step(SetString(HKEY_CLASSES_ROOT, clsidKey + u"\\InprocServer32", u"ThreadingModel", u"Apartment"));
  step(SetString(HKEY_CLASSES_ROOT, clsidKey + u"\\TypeLib", nullptr, GuidToString(LIBID_QUILLGRIDLib)));

  // Excel's list of COM add-ins for this user: listed, not loaded at start-up.
  step(SetString(HKEY_CURRENT_USER, kExcelAddinKey, u"FriendlyName", u"Quillgrid2018"));
  step(SetString(HKEY_CURRENT_USER, kExcelAddinKey, u"Description", u"Quillgrid2018"));
  step(SetDword(HKEY_CURRENT_USER, kExcelAddinKey, u"LoadBehavior", 0));
  step(SetDword(HKEY_CURRENT_USER, kExcelAddinKey, u"CommandLineSafe", 1));

  // The type library (it lives in the add-in's own file) and its dual interface.
  const std::u16string lib = TypeLibKey() + u"\\1.0";
  step(SetString(HKEY_CLASSES_ROOT, lib, nullptr, kTypeLibHelp));
  step(SetString(HKEY_CLASSES_ROOT, lib + u"\\0\\win32", nullptr, modulePath));
  step(SetString(HKEY_CLASSES_ROOT, lib + u"\\FLAGS", nullptr, u"0"));
  const std::u16string itf = InterfaceKey();
  step(SetString(HKEY_CLASSES_ROOT, itf, nullptr, u"IXQGAddin"));
  step(SetString(HKEY_CLASSES_ROOT, itf + u"\\ProxyStubClsid32", nullptr, kAutomationProxyStub));
  step(SetString(HKEY_CLASSES_ROOT, itf + u"\\TypeLib", nullptr, GuidToString(LIBID_QUILLGRIDLib)));
  step(SetString(HKEY_CLASSES_ROOT, itf + u"\\TypeLib", u"Version", u"1.0"));
  return hr;
}

HRESULT UnregisterAddin() {
  HRESULT hr = S_OK;
  auto step = [&hr](HRESULT r) {
    if (SUCCEEDED(hr) && FAILED(r)) hr = r;
  };
  step(DeleteTree(HKEY_CLASSES_ROOT, kAddinVersionedProgId));
  step(DeleteTree(HKEY_CLASSES_ROOT, kAddinProgId));
  step(DeleteTree(HKEY_CLASSES_ROOT, ClsidKey()));
  step(DeleteTree(HKEY_CURRENT_USER, kExcelAddinKey));
  step(DeleteTree(HKEY_CLASSES_ROOT, TypeLibKey()));
  step(DeleteTree(HKEY_CLASSES_ROOT, InterfaceKey()));
  return hr;
}
