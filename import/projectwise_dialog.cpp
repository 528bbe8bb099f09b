#include "import/projectwise_dialog.h"

#include "res/resource.h"

BEGIN_MESSAGE_MAP(CQuillgridPWConfirmDialog, CDialog)
  ON_BN_CLICKED(IDC_PW_UPDATE_SERVER_COPY, OnUpdateServerCopy)
  ON_BN_CLICKED(IDC_PW_FREE, OnFree)
END_MESSAGE_MAP()

CQuillgridPWConfirmDialog::CQuillgridPWConfirmDialog(CWnd* parent) : CDialog(IDD_PROJECTWISE_CONFIRM, parent) {}

void CQuillgridPWConfirmDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_PW_DOCUMENT, m_strDocument);
}

void CQuillgridPWConfirmDialog::OnOK() {
  m_nChoice = kCheckIn;
  CDialog::OnOK();
}

void CQuillgridPWConfirmDialog::OnUpdateServerCopy() {
  m_nChoice = kUpdateServerCopy;
  CDialog::OnOK();
}

void CQuillgridPWConfirmDialog::OnFree() {
  m_nChoice = kFree;
  CDialog::OnOK();
}
