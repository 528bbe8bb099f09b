#include "app/excel_addin.h"

#include <cstdio>

#include "addin/interfaces.h"
#include "app/addin_library.h"
#include "base/utf.h"
#include "platform/com/com_error.h"

namespace qg_app {

std::string HResultText(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
  const std::string text = Utf16ToUtf8(FormatHResultMessage(hr));
  return text.empty() ? code : text + " (" + code + ")";
}

ExcelAddin::ExcelAddin(qg::host::ExcelHost& host) : m_host(host), m_ui(AfxGetUiDriver()), m_guard(m_ui) {}

ExcelAddin::~ExcelAddin() { Disconnect(); }

bool ExcelAddin::Connect(std::string* error) {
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
