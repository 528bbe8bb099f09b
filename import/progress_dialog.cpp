#include "import/progress_dialog.h"

CProgressDialog::CProgressDialog() : CDialog(kProgressDialogTemplate, nullptr) {}

BOOL CProgressDialog::Create() { return CDialog::Create(kProgressDialogTemplate, nullptr); }

BOOL CProgressDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CenterWindow();
  return TRUE;
}

void CProgressDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_IMPORT_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_IMPORT_TEXT, m_text);
}

void CProgressDialog::SetText(const CString& text) { m_text.SetWindowText(text); }
