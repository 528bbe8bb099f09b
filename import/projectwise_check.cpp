#include "import/projectwise_check.h"

#include "addin/excel/projectwise.h"
#include "import/projectwise_dialog.h"
#include "platform/com/guid.h"
#include "platform/mfc/msgbox.h"
#include "platform/win/registry.h"
#include "res/resource.h"

namespace {

using namespace projectwise;

// A failing connector call raises a COM error, which ends the check with IDYES.
void Check(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}

bool ConnectorInstalled() {
  const std::u16string key = u"CLSID\\" + GuidToString(CLSID_QuillgridPWConnect);
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
  RegCloseKey(hKey);
  return true;
}

// Asks whether the workbook's local path is to be used; on Yes tells the connector so.
int AskForLocalPath(IQuillgridPWConnect* connector, excel::_Workbook* workbook, const CString& question) {
  if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return IDNO;
  const _bstr_t fullName = workbook->GetFullName();
  Check(connector->SetTablePath(fullName.GetBSTR()));
  return IDYES;
}

int Confirm(excel::_Application* application) {
  if (!ConnectorInstalled()) return IDYES;
  if (!application) return IDYES;
  if (application->GetWorkbooks()->GetCount() <= 0) return IDYES;
  CComPtr<excel::_Workbook> workbook = application->GetActiveWorkbook();
  if (!workbook) return IDYES;
  CComPtr<excel::COMAddIn> item = application->GetCOMAddIns()->GetItem(_variant_t(kConnectorProgId));
  CComPtr<IDispatch> object = item ? item->GetObject() : CComPtr<IDispatch>();
  CComPtr<IQuillgridPWConnect> connector(object.p());
  if (!connector) return IDYES;  // the connector add-in is not loaded

  BSTR raw = nullptr;
  const LONG status = connector->QueryDocument(&raw);
  _bstr_t text(raw, false);
  const CString name(workbook->GetName().str());

  if (status == kDocumentManaged && text.length() > 0) {
    workbook->DoSave();
    CQuillgridPWConfirmDialog dialog;
    dialog.m_strDocument.Format(IDS_PW_DOCUMENT, static_cast<LPCWSTR>(name));
    dialog.DoModal();
    switch (dialog.m_nChoice) {
      case CQuillgridPWConfirmDialog::kCheckIn:
        Check(connector->SetDocumentState(text.GetBSTR(), kStateCheckIn));
        text = _bstr_t(kConnectorTablePath);
        break;
      case CQuillgridPWConfirmDialog::kUpdateServerCopy:
        Check(connector->SetDocumentState(text.GetBSTR(), kStateCheckIn));
        break;
      case CQuillgridPWConfirmDialog::kFree:
        Check(connector->SetDocumentState(text.GetBSTR(), kStateFree));
        text = _bstr_t(kConnectorTablePath);
        break;
      default:  // Cancel, or closed
        Check(connector->SetDocumentState(text.GetBSTR(), kStateFree));
        break;
    }
    Check(connector->SetTablePath(text.GetBSTR()));
    return IDYES;  // after every choice, Cancel included
  }
  if (status == kDocumentManaged) return IDNO;  // a managed document without a usable path

  CString question;
  if (status == kDocumentNotFound) {
    question.Format(IDS_PW_NOT_ON_DATASOURCE, static_cast<LPCWSTR>(name));
    return AskForLocalPath(connector, workbook, question);
  }
  // Another status: an error, meant for the user when its text begins with "*".
  CString message(text.str());
  if (message.IsEmpty() || message[0] != u'*') return IDNO;
  message.TrimLeft(u'*');
  message.TrimRight(u'.');
  question.Format(IDS_PW_ERROR, static_cast<LPCWSTR>(message));
  return AskForLocalPath(connector, workbook, question);
}

}  // namespace

int ConfirmProjectWiseDocument(excel::_Application* application) {
  try {
    return Confirm(application);
  } catch (...) {
    return IDYES;
  }
}
