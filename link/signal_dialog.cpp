#include "link/signal_dialog.h"

BEGIN_MESSAGE_MAP(CSignalDialog, CDialog)
  ON_MESSAGE(WM_IMPORT_REQUEST, OnImportRequest)
END_MESSAGE_MAP()

CSignalDialog::CSignalDialog(IImportRequestHandler* handler, CWnd* parent)
    : CDialog(kSignalDialogTemplate, parent), m_pHandler(handler) {}

BOOL CSignalDialog::Create() { return CDialog::Create(kSignalDialogTemplate, nullptr); }

BOOL CSignalDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  FindCompanion();
  return TRUE;
}

BOOL CSignalDialog::FindCompanion() {
  m_hCompanion = ::FindWindowW(nullptr, kCompanionWindowCaption);
  return m_hCompanion != nullptr;
}

BOOL CSignalDialog::NotifyCompanion(WPARAM wParam, LPARAM lParam) {
  if (!FindCompanion()) return TRUE;
  return ::SendMessageW(m_hCompanion, WM_TABLE_SIZE, wParam, lParam) != kCompanionBusy;
}

BOOL CSignalDialog::SignalCompanion(LPARAM code) {
  return !m_hCompanion || ::SendMessageW(m_hCompanion, WM_COMPANION_SIGNAL, 0, code) != kCompanionBusy;
}

BOOL CSignalDialog::SendToCompanion(const void* record, DWORD size) {
  if (!m_hCompanion) return FALSE;
  COPYDATASTRUCT data{kLinkCopyDataTag, size, const_cast<void*>(record)};
  ::SendMessageW(m_hCompanion, WM_COPYDATA, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                 reinterpret_cast<LPARAM>(&data));
  return TRUE;
}

LRESULT CSignalDialog::OnImportRequest(WPARAM, LPARAM lParam) {
  if (!m_pHandler) return 0;
  return m_pHandler->RunImport(lParam != 0);
}
