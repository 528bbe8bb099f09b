#include "platform/mfc/dialog.h"

#include "platform/mfc/uidriver.h"
#include "platform/win/debug.h"

namespace {

struct DataExchangeFailure {};

}  // namespace

void CDataExchange::Fail() { throw DataExchangeFailure{}; }

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  if (control.IsCreated()) return;
  if (!control.SubclassDlgItem(id, pDX->m_pDlgWnd)) {
    CString message;
    message.Format(u"DDX_Control: the dialog has no control %d\n", id);
    OutputDebugStringW(message);
    pDX->Fail();
  }
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
  CWnd* c = pDX->m_pDlgWnd->GetDlgItem(id);
  if (!c) pDX->Fail();
  if (pDX->m_bSaveAndValidate) value = c->GetWindowText();
  else c->SetWindowText(value);
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
  CWnd* c = pDX->m_pDlgWnd->GetDlgItem(id);
  if (!c) pDX->Fail();
  if (pDX->m_bSaveAndValidate) value = c->State().check;
  else c->MutableState().check = value;
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
  ON_MESSAGE(WM_CLOSE, HandleClose)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateName(templateId), m_pParentWnd(parent) {}

CDialog::CDialog(LPCWSTR templateName, CWnd* parent)
    : m_templateName(mfc::ResourceName::FromPointer(templateName)), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  if (IsCreated()) DestroyWindow();
}

const mfc::DialogTemplate* CDialog::FindTemplate() const {
  const mfc::DialogTemplate* t = AfxFindDialogTemplate(m_templateName);
  if (!t) OutputDebugStringW((CString(u"Dialog template not found: ") + CString(m_templateName.ToString()) + u"\n").GetString());
  return t;
}

void CDialog::ApplyTemplate(const mfc::DialogTemplate& t, CWnd* owner) {
  m_pTemplate = &t;
  m_state = mfc::WidgetState{};
  m_state.className = u"#32770";
  m_state.text = t.caption;
  m_state.x = t.x;
  m_state.y = t.y;
  m_state.cx = t.cx;
  m_state.cy = t.cy;
  m_state.style = t.style & ~WS_VISIBLE;  // shown when the dialog is ready
  m_state.exStyle = t.exStyle;
  m_pOwner = owner;
  m_bEnded = false;
  m_nResult = 0;
  if (t.style & DS_CENTER) CenterWindow();
}

void CDialog::CreateTemplateControls(const mfc::DialogTemplate& t) {
  for (const auto& c : t.controls) {
    std::unique_ptr<CWnd> control = mfc::NewControlForClass(CString(c.className));
    control->CreateControl(c.className.c_str(), c.text.c_str(), c.style, c.x, c.y, c.cx, c.cy, this, c.id, c.exStyle);
    for (const auto& item : c.items) {
      control->MutableState().items.emplace_back(item);
      control->MutableState().itemData.push_back(0);
    }
    if (c.className == u"Button" && (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      // nothing more: the default button is the one Enter presses (IDOK here)
    }
    m_ownedChildren.push_back(std::move(control));
  }
}

INT_PTR CDialog::DoModal() {
  if (IsCreated()) return -1;  // already running (modal or modeless)
  const mfc::DialogTemplate* t = FindTemplate();
  if (!t) return -1;
  ApplyTemplate(*t, m_pParentWnd);
  m_bModal = true;
  AttachModelHandle();
  CreateTemplateControls(*t);
  return RunModalBuilt();
}

INT_PTR CDialog::RunModalBuilt() {
  SendMessage(WM_INITDIALOG, 0, 0);
  INT_PTR result = m_nResult;
  if (!m_bEnded) {
    ShowWindow(SW_SHOW);
    result = AfxGetUiDriver().RunModal(*this);
    if (m_bEnded) result = m_nResult;
  }
  if (IsCreated()) DestroyWindow();
  m_bModal = false;
  return result;
}

void CDialog::EndDialog(int result) {
  m_bEnded = true;
  m_nResult = result;
  if (!m_bModal && IsCreated()) ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const DataExchangeFailure&) {
    return FALSE;
  }
  return TRUE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

LRESULT CDialog::HandleClose(WPARAM, LPARAM) {
  OnCancel();
  return 0;
}
