#include "app/excel_addin.h"

#include <cstdio>
#include <vector>

#include "addin/interfaces.h"
#include "app/addin_library.h"
#include "base/utf.h"
#include "platform/com/com_error.h"
#include "platform/win/activation.h"
#include "platform/win/registry.h"

namespace qg_app {

std::string HResultText(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
  const std::string text = Utf16ToUtf8(FormatHResultMessage(hr));
  return text.empty() ? code : text + " (" + code + ")";
}

ExcelAddin::ExcelAddin(qg::host::ExcelHost& host) : m_host(host), m_ui(AfxGetUiDriver()), m_guard(m_ui) {}

ExcelAddin::~ExcelAddin() { Disconnect(); }

namespace {

constexpr const WCHAR* kExcelAddinsKey = u"Software\\Microsoft\\Office\\Excel\\Addins";
constexpr DWORD kLoadAtStartup = 3;

// The ProgIDs of this user's Excel add-ins that load at start-up, other than Quillgrid's.
std::vector<std::u16string> StartupAddins() {
  std::vector<std::u16string> progIds;
  HKEY addins = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kExcelAddinsKey, 0, KEY_READ, &addins) != ERROR_SUCCESS) return progIds;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256] = {};
    DWORD length = 256;
    if (RegEnumKeyExW(addins, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY key = nullptr;
    DWORD behavior = 0, type = 0, size = sizeof behavior;
    if (RegOpenKeyExW(addins, name, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      if (RegQueryValueExW(key, u"LoadBehavior", nullptr, &type, reinterpret_cast<BYTE*>(&behavior), &size) !=
              ERROR_SUCCESS ||
          type != REG_DWORD)
        behavior = 0;
      RegCloseKey(key);
    }
    if (behavior == kLoadAtStartup && std::u16string_view(name) != kAddinProgId) progIds.push_back(name);
  }
  RegCloseKey(addins);
  return progIds;
}

}  // namespace

bool ExcelAddin::Connect(std::string* error) {
  for (const std::u16string& progId : StartupAddins()) {
    CLSID clsid{};
    IDispatch* object = nullptr;
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (SUCCEEDED(hr))
      hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object));
    if (SUCCEEDED(hr)) hr = m_host.ConnectAddIn(progId, AdoptRef(object));
    m_connected = m_connected || SUCCEEDED(hr);
    if (FAILED(hr))
      std::fprintf(stderr, "quillgrid: warning: the Excel add-in %s cannot be loaded: %s\n", Utf16ToUtf8(progId).c_str(),
                   HResultText(hr).c_str());
  }
  CComPtr<IXQGAddin> addin;
  HRESULT hr = CreateAddin(addin, /*registerIfMissing=*/true);
  if (FAILED(hr) || !addin) {
    *error = "cannot load the add-in " + Utf16ToUtf8(kAddinProgId) + ": " + HResultText(hr);
    return false;
  }
  hr = m_host.ConnectAddIn(kAddinProgId, CComPtr<IDispatch>(static_cast<IDispatch*>(addin.p())));
  m_connected = true;
  if (hr == E_NOINTERFACE) {
    *error = "the add-in does not offer _IDTExtensibility2";
    return false;
  }
  if (FAILED(hr)) {
    *error = "the add-in refused the connection: " + HResultText(hr);
    return false;
  }
  for (const std::string& e : m_host.AddInRibbon().LoadErrors()) {
    *error = "the add-in's ribbon cannot be read: " + e;
    return false;
  }
  return true;
}

bool ExcelAddin::Press(const char16_t* button, std::string* error) {
  if (!m_host.AddInRibbon().FindButton(button)) {
    *error = "the add-in's ribbon has no button " + Utf16ToUtf8(button) +
             (m_host.AddInRibbon().Tabs().empty() ? " (it gave Excel no ribbon)" : "");
    return false;
  }
  const HRESULT hr = m_host.AddInRibbon().Press(button);
  if (FAILED(hr)) {
    *error = "pressing " + Utf16ToUtf8(button) + " failed: " + HResultText(hr);
    return false;
  }
  return true;
}

void ExcelAddin::Disconnect() {
  if (!m_connected) return;
  m_connected = false;
  m_host.DisconnectAddIns();
}

}  // namespace qg_app
