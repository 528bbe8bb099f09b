/*
 * Builds a tabbed dialog out of model controls and moves the user between its pages. Build lays
 * out the tab control and buttons from the page templates, and WM_INITDIALOG leads through
 * OnInitDialog to SetActivePage, which creates a page on its first visit. The sheet and its pages
 * point at each other (m_pages and m_pSheet), and both destructors undo that link, so either may
 * go first. m_nActive, the visible page and the tab's curSel describe the same choice and must
 * change together. Page callbacks decide whether a switch, OK, Apply or Cancel goes through.
 */
#include "platform/mfc/propsheet.h"

#include <algorithm>

#include "platform/mfc/uidriver.h"

namespace {

// The sheet's frame, in dialog units.
constexpr int kMargin = 4;           // around the tab control
constexpr int kTabHeader = 14;       // the row of tabs above the pages
constexpr int kPageInset = 4;        // between the tab control's edge and a page
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;

}  // namespace

// ---- CPropertyPage

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId), m_captionId(captionId) {}

CPropertyPage::CPropertyPage(LPCWSTR templateName, UINT captionId) : CDialog(templateName), m_captionId(captionId) {}

CPropertyPage::~CPropertyPage() {
  // A page that goes before its sheet (a member of a derived sheet) leaves the sheet's list.
  if (IsCreated()) DestroyWindow();
  // m_pSheet is null when the page was not added or the sheet died first; otherwise the sheet must
  // drop its pointer before this object is gone.
  if (m_pSheet) {
    auto& pages = m_pSheet->m_pages;
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
  }
}

BOOL CPropertyPage::OnSetActive() {
  // Later activations reload the controls from the members, which shows changes that another page
  // made to shared data. An override that does not call this leaves the flag set.
  if (m_bFirstSetActive) m_bFirstSetActive = false;
  else UpdateData(FALSE);
  return TRUE;
}

// Stores the controls into the members; a field the exchange refuses gives FALSE, which keeps the
// page active.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }

void CPropertyPage::SetModified(BOOL changed) {
  // Any nonzero BOOL counts as changed. The button is worked out again from all pages, so clearing
  // one page does not disable Apply while another created page is still modified.
  m_bModified = changed != FALSE;
  if (m_pSheet) m_pSheet->UpdateApplyButton();
}

CString CPropertyPage::GetTabCaption() const {
  CString caption;
  // A caption id that fails to load falls through to the template's caption; with no template
  // either, the tab text is empty.
  if (m_captionId && caption.LoadString(m_captionId)) return caption;
  if (m_pTemplate) return CString(m_pTemplate->caption);
  if (const mfc::DialogTemplate* t = FindTemplate()) return CString(t->caption);
  return caption;
}

BOOL CPropertyPage::CreatePage(CPropertySheet& sheet, int x, int y) {
  if (IsCreated()) return TRUE;
  const mfc::DialogTemplate* t = FindTemplate();
  if (!t) return FALSE;
  ApplyTemplate(*t, nullptr);
  // Without WS_VISIBLE the page stays hidden until SetActivePage shows it, and as a plain child it
  // has no frame or caption of its own.
  m_state.style = (t->style & ~(WS_VISIBLE | WS_POPUP | WS_CAPTION)) | WS_CHILD;
  m_state.x = x;
  m_state.y = y;
  // 0 differs from the ids of the sheet's tab control and buttons, so GetDlgItem does not take a
  // page for one of them.
  m_state.id = 0;
  // Both flags are reset before WM_INITDIALOG, so a SetModified call made while the page
  // initialises is kept.
  m_bModified = false;
  m_bFirstSetActive = true;
  AttachModelHandle();
  sheet.AddChild(this);
  CreateTemplateControls(*t);
  // Sent last, because the page's initialisation works on the controls just created.
  SendMessage(WM_INITDIALOG, 0, 0);
  return TRUE;
}

// ---- CPropertySheet

BEGIN_MESSAGE_MAP(CPropertySheet, CDialog)
  ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd* parent, UINT selectPage)
    : m_strCaption(caption), m_nStartPage(selectPage) {
  m_pParentWnd = parent;
}

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage) : m_nStartPage(selectPage) {
  m_strCaption.LoadString(captionId);
  m_pParentWnd = parent;
}

CPropertySheet::~CPropertySheet() {
  // The pages belong to the caller; the sheet's window goes first so that no page is left
  // pointing into it.
  if (IsCreated()) DestroyWindow();
  // Pages may outlive the sheet; a stale pointer would be followed by SetModified or by the page's
  // destructor.
  for (CPropertyPage* p : m_pages) p->m_pSheet = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  // A null page or one already in the list is ignored, so each page has one index and one tab.
  if (!page || GetPageIndex(page) >= 0) return;
  page->m_pSheet = this;
  m_pages.push_back(page);
  if (IsCreated()) {
    if (CWnd* tab = GetDlgItem(AFX_IDC_TAB_CONTROL)) tab->MutableState().items.push_back(page->GetTabCaption());
  }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  // The -1 that m_nActive holds before the first activation ends here, which is why GetActivePage
  // can return null.
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return m_pages[static_cast<std::size_t>(index)];
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
  auto it = std::find(m_pages.begin(), m_pages.end(), page);
  return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

void CPropertySheet::SetTitle(LPCWSTR title) {
  m_strCaption = title;
  if (IsCreated()) SetWindowText(title);
}

void CPropertySheet::Build() {
  // A sheet can be run again, so everything left from the last run is cleared. With m_nActive at
  // -1 the start page is not mistaken for one that is already active.
  m_state = mfc::WidgetState{};
  m_state.className = u"#32770";
  m_state.text = m_strCaption;
  m_state.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  m_pOwner = m_pParentWnd;
  m_bEnded = false;
  m_nResult = 0;
  m_nActive = -1;
  CenterWindow();
  AttachModelHandle();

  // The largest page decides the size of the page area.
  int pageCx = 0, pageCy = 0;
  std::vector<CString> captions;
  for (CPropertyPage* p : m_pages) {
    if (const mfc::DialogTemplate* t = p->FindTemplate()) {
      pageCx = std::max(pageCx, t->cx);
      pageCy = std::max(pageCy, t->cy);
    }
    captions.push_back(p->GetTabCaption());
  }
  // Pages of at most 200 by 100 units give a tab control of 208 by 118 and a page origin of (8,
  // 18).
  const int tabCx = pageCx + 2 * kPageInset;
  const int tabCy = pageCy + kTabHeader + kPageInset;
  m_pageX = kMargin + kPageInset;
  m_pageY = kMargin + kTabHeader;

  auto add = [this](LPCWSTR cls, LPCWSTR text, DWORD style, int x, int y, int cx, int cy, int id) {
    std::unique_ptr<CWnd> c = mfc::NewControlForClass(CString(cls));
    c->CreateControl(cls, text, style | WS_VISIBLE | WS_TABSTOP, x, y, cx, cy, this, id);
    m_ownedChildren.push_back(std::move(c));
  };
  add(u"SysTabControl32", u"", 0, kMargin, kMargin, tabCx, tabCy, AFX_IDC_TAB_CONTROL);
  if (CWnd* tab = GetDlgItem(AFX_IDC_TAB_CONTROL)) {
    for (const CString& c : captions) {
      tab->MutableState().items.push_back(c);
      tab->MutableState().itemData.push_back(0);
    }
  }

  // Buttons, right-aligned below the tabs: OK, Cancel, Apply, then Help when asked for.
  struct Spec {
    int id;
    LPCWSTR text;
    bool shown;
  };
  // The system's captions, in the user's language as the system's sheet has them.
  const bool japanese = AfxGetUiLanguage() == LANGID_JAPANESE;
  const Spec buttons[] = {{IDOK, u"OK", true},
                          {IDCANCEL, japanese ? u"キャンセル" : u"Cancel", true},
                          {ID_APPLY_NOW, japanese ? u"適用(&A)" : u"&Apply", (m_psh.dwFlags & PSH_NOAPPLYNOW) == 0},
                          {IDHELP, japanese ? u"ヘルプ" : u"Help", (m_psh.dwFlags & PSH_HASHELP) != 0}};
  int shown = 0;
  for (const Spec& b : buttons) shown += b.shown ? 1 : 0;
  const int rowY = kMargin + tabCy + kMargin + 3;
  const int width = kMargin + tabCx + kMargin;
  // Continuing that example with three buttons: the width is 216, so x starts at 216 - 4 - 150 - 8
  // = 54, and the buttons at 54, 108 and 162 end at 212, one margin from the edge.
  int x = width - kMargin - shown * kButtonWidth - (shown - 1) * kButtonGap;
  for (const Spec& b : buttons) {
    if (!b.shown) continue;
    add(u"Button", b.text, b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, x, rowY, kButtonWidth, kButtonHeight, b.id);
    x += kButtonWidth + kButtonGap;
  }
  if (CWnd* apply = GetDlgItem(ID_APPLY_NOW)) apply->EnableWindow(FALSE);
  m_state.cx = width;
  m_state.cy = rowY + kButtonHeight + kMargin + 3;
}

BOOL CPropertySheet::CreateHidden() {
  if (IsCreated() || m_pages.empty()) return FALSE;
  Build();
  SendMessage(WM_INITDIALOG, 0, 0);
  return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
  if (IsCreated() || m_pages.empty()) return -1;
  m_bModal = true;
  Build();
  return RunModalBuilt();
}

BOOL CPropertySheet::OnInitDialog() {
  int start = static_cast<int>(m_nStartPage);
  // A start page beyond the list falls back to the first page.
  if (start >= GetPageCount()) start = 0;
  SetActivePage(start);
  return TRUE;
}

BOOL CPropertySheet::SetActivePage(int index) {
  CPropertyPage* next = GetPage(index);
  if (!next) return FALSE;
  if (!IsCreated()) {
    m_nStartPage = static_cast<UINT>(index);
    return TRUE;
  }
  if (index == m_nActive) return TRUE;
  CPropertyPage* current = GetActivePage();
  // The current page is asked before anything changes, and it is hidden only once the next page
  // exists, so a refusal or a failed creation leaves the sheet as it was.
  if (current && current->IsCreated() && !current->OnKillActive()) return FALSE;
  if (!next->IsCreated() && !next->CreatePage(*this, m_pageX, m_pageY)) return FALSE;
  if (current && current->IsCreated()) current->ShowWindow(SW_HIDE);
  const int previous = m_nActive;
  // Set before OnSetActive, so that a handler asking for the active page gets the new one.
  m_nActive = index;
  next->ShowWindow(SW_SHOW);
  if (CWnd* tab = GetDlgItem(AFX_IDC_TAB_CONTROL)) tab->MutableState().curSel = index;
  if (!next->OnSetActive()) {
    // The page refused: back to the one before.
    next->ShowWindow(SW_HIDE);
    // For a refused start page, previous is -1 and no page is active. The page returned to gets no
    // second OnSetActive.
    m_nActive = previous;
    if (current && current->IsCreated()) current->ShowWindow(SW_SHOW);
    if (CWnd* tab = GetDlgItem(AFX_IDC_TAB_CONTROL)) tab->MutableState().curSel = previous;
    return FALSE;
  }
  return TRUE;
}

BOOL CPropertySheet::ApplyPages() {
  CPropertyPage* active = GetActivePage();
  if (active && active->IsCreated() && !active->OnKillActive()) return FALSE;
  int refused = -1;
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage* p = m_pages[static_cast<std::size_t>(i)];
    if (!p->IsCreated()) continue;
    // The loop goes on after a refusal, and the first refusing page is remembered: if pages 1 and
    // 2 refuse, page 0 is stored and page 1 is shown.
    if (p->OnApply()) p->m_bModified = false;
    else if (refused < 0) refused = i;
  }
  UpdateApplyButton();
  if (refused >= 0) {
    // The refusing page must be shown as it is, not validated again on the way.
    CPropertyPage* current = GetActivePage();
    // SetActivePage is bypassed because the default OnSetActive would reload the members over the
    // input that was refused.
    if (refused != m_nActive) {
      if (current) current->ShowWindow(SW_HIDE);
      m_nActive = refused;
      m_pages[static_cast<std::size_t>(refused)]->ShowWindow(SW_SHOW);
      if (CWnd* tab = GetDlgItem(AFX_IDC_TAB_CONTROL)) tab->MutableState().curSel = refused;
    }
    return FALSE;
  }
  return TRUE;
}

void CPropertySheet::OnOK() {
  if (ApplyPages()) EndDialog(IDOK);
}

void CPropertySheet::OnApplyNow() { ApplyPages(); }

void CPropertySheet::OnCancel() {
  CPropertyPage* active = GetActivePage();
  if (active && active->IsCreated() && !active->OnQueryCancel()) return;
  // Pages are reset before EndDialog, while their controls still exist.
  for (CPropertyPage* p : m_pages)
    if (p->IsCreated()) p->OnReset();
  EndDialog(IDCANCEL);
}

void CPropertySheet::UpdateApplyButton() {
  CWnd* apply = GetDlgItem(ID_APPLY_NOW);
  // There is no button before Build, or when PSH_NOAPPLYNOW left it out.
  if (!apply) return;
  bool any = false;
  for (CPropertyPage* p : m_pages) any = any || (p->IsCreated() && p->m_bModified);
  apply->EnableWindow(any ? TRUE : FALSE);
}

CPropertySheet::Rect CPropertySheet::GetChildRect(int id) const {
  Rect r;
  if (CWnd* c = GetDlgItem(id)) {
    const mfc::WidgetState& s = c->State();
    // Right and bottom are exclusive: x 54 with width 50 gives right 104.
    r = {s.x, s.y, s.x + s.cx, s.y + s.cy};
  }
  return r;
}
