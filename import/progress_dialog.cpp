#include "import/progress_dialog.h"

CProgressDialog::CProgressDialog() : CDialog(kProgressDialogTemplate, nullptr) {}

CProgressDialog::~CProgressDialog() {
  if (IsCreated()) DestroyWindow();
}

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

void CProgressDialog::SetTotal(int total) {
  m_progress.SetRange32(0, total);
  m_progress.SetPos(0);
  m_progress.SetStep(1);
}

void CProgressDialog::StepIt() { m_progress.StepIt(); }

std::unique_ptr<CProgressDialog> OpenProgressDialog() {
  auto dialog = std::make_unique<CProgressDialog>();
  dialog->Create();
  dialog->ShowWindow(SW_SHOW);
  return dialog;
}
