/*
 * Answers an Excel add-in's questions about the active workbook from registry values of the
 * current user, and writes back what the add-in reports. OnConnection has to come before
 * QueryDocument, because it stores the application object from which the workbook's full name is
 * read; without it, or after OnDisconnection, the query returns an error status and an explanatory
 * text. The two setters work without the application, since they only write to the registry.
 */
#include "connector/connector.h"

#include <string>

#include "base/utf.h"
#include "platform/win/registry.h"

namespace {

// A text value of the connector's key (or of its sub-key), or nothing.
bool ReadText(const std::u16string& subKey, const std::u16string& name, std::u16string* text) {
  HKEY key = nullptr;
  const std::u16string path = subKey.empty() ? std::u16string(kConnectorKey) : kConnectorKey + (u"\\" + subKey);
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  WCHAR buffer[4096] = {};
  // One WCHAR of the zeroed buffer is held back, so a value stored without its terminator still
  // ends in a null. Longer data fails the query and reads as absent.
  DWORD type = 0, size = sizeof buffer - sizeof(WCHAR);
  const LSTATUS rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  *text = buffer;
  return true;
}

// A false result can leave *value altered, as the type is checked only after the data is copied;
// use it only on true.
bool ReadDword(const std::u16string& name, DWORD* value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kConnectorKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = sizeof *value;
  const LSTATUS rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD;
}

HRESULT WriteText(const std::u16string& name, const std::u16string& text) {
  HKEY key = nullptr;
  LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, kConnectorKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                               nullptr, &key, nullptr);
  if (rc == ERROR_SUCCESS) {
    // The size is in bytes and includes the terminator: "A|1" is 3 units, so (3 + 1) * 2 = 8
    // bytes.
    rc = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
  }
  return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(rc));
}

// A null BSTR gives an empty string, since SysStringLen(nullptr) is 0.
std::u16string Text(BSTR b) { return std::u16string(b ? b : u"", SysStringLen(b)); }

}  // namespace

HRESULT CQuillgridPWConnect::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo) return E_POINTER;
  *pctinfo = 0;
  return S_OK;
}

HRESULT CQuillgridPWConnect::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo) *ppTInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT CQuillgridPWConnect::GetIDsOfNames(REFIID, LPOLESTR*, UINT cNames, LCID, DISPID* rgDispId) {
  for (UINT i = 0; rgDispId && i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT CQuillgridPWConnect::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

LONG CQuillgridPWConnect::QueryDocument(BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  std::u16string answer;
  LONG status = projectwise::kDocumentNotFound;
  try {
    // Thrown into the handler below, so that a missing application is reported the same way as a
    // failed Excel call.
    if (!m_app) throw _com_error(E_UNEXPECTED);
    const _bstr_t fullName = m_app->GetActiveWorkbook()->GetFullName();
    DWORD configured = 0;
    // A Documents entry wins over Status. When it is missing, ReadText leaves the answer empty for
    // the branches that follow.
    if (ReadText(u"Documents", fullName.str(), &answer)) {
      status = projectwise::kDocumentManaged;
    } else if (ReadDword(u"Status", &configured)) {
      status = static_cast<LONG>(configured);
      // The result is ignored on purpose: without a Message the configured status still goes out,
      // with an empty text.
      ReadText(u"", u"Message", &answer);
    }
  } catch (const _com_error& e) {
    status = e.Error();
    answer = u"*The ProjectWise connector cannot read the active workbook.";
  }
  *text = SysAllocStringLen(answer.data(), static_cast<UINT>(answer.size()));
  return status;
}

HRESULT CQuillgridPWConnect::SetDocumentState(BSTR text, LONG code) {
  // Text "Final" with code 3 is stored as "Final|3", replacing the previous state.
  return WriteText(u"DocumentState", Text(text) + u"|" + Utf8ToUtf16(std::to_string(code)));
}

HRESULT CQuillgridPWConnect::SetTablePath(BSTR path) { return WriteText(u"TablePath", Text(path)); }

HRESULT CQuillgridPWConnect::OnConnection(IDispatch* application, LONG, IDispatch*, SAFEARRAY**) {
  m_app = CComPtr<excel::_Application>(application);
  return m_app ? S_OK : E_NOINTERFACE;
}

HRESULT CQuillgridPWConnect::OnDisconnection(LONG, SAFEARRAY**) {
  // Drops the reference to Excel's application object, so that the connector does not hold on to
  // it once disconnected.
  m_app.Release();
  return S_OK;
}
