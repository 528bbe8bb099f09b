// CPropertySheet and CPropertyPage: a modal dialog of tabbed pages with OK, Cancel, Apply and
// Help, as the framework's property sheet behaves.
//
// The sheet is a dialog of the model without a template. DoModal builds it: a tab control
// (AFX_IDC_TAB_CONTROL) whose items are the page captions, the buttons IDOK, IDCANCEL,
// ID_APPLY_NOW (disabled until a page calls SetModified) and IDHELP (shown with PSH_HASHELP),
// then OnInitDialog, which creates and activates the start page; then the UI driver runs it like
// any CDialog (uidriver.h says what a driver does with a sheet). Coordinates are dialog units:
// the pages sit inside the tab control and the buttons in a row below it, right-aligned.
//
// Pages are child dialogs of the sheet, created from their templates the first time they are
// activated (WM_INITDIALOG then), and shown only while active. Activation and buttons:
//  - SetActivePage: the active page's OnKillActive decides whether it may be left (FALSE: it
//    stays, as when its data exchange refused a field); the new page is created if needed,
//    shown, and gets OnSetActive (its first activation only ran OnInitDialog).
//  - OK and Apply: the active page's OnKillActive, then OnApply of every created page in the
//    order they were added. A page whose OnApply returns FALSE has refused its values: the sheet
//    stays open and that page becomes active. (The pages that accepted have stored theirs.)
//    OK then ends the dialog with IDOK; Apply clears the modified flags and disables itself.
//  - Cancel: OnQueryCancel of the active page (FALSE keeps the sheet open), then OnReset of
//    every created page, and the dialog ends with IDCANCEL.
// Pages never shown during one run are neither asked nor told.
#pragma once

#include <vector>

#include "platform/mfc/dialog.h"

inline constexpr int AFX_IDC_TAB_CONTROL = 0x3020;
inline constexpr int ID_APPLY_NOW = 0x3021;
inline constexpr DWORD PSH_HASHELP = 0x00000200;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;

class CPropertySheet;

// One page: a dialog template (DS_CONTROL | WS_CHILD) whose caption is the tab's text.
class CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);
  explicit CPropertyPage(LPCWSTR templateName, UINT captionId = 0);
  ~CPropertyPage() override;

  // Called when the page becomes active; the default refreshes the controls from the members
  // (UpdateData(FALSE)) except on the page's first activation. FALSE refuses the activation.
  virtual BOOL OnSetActive();
  // Called before the page is left or the sheet applied; the default is UpdateData(TRUE).
  virtual BOOL OnKillActive();
  // Called for OK and Apply; the default calls OnOK and accepts. FALSE: the values were refused.
  virtual BOOL OnApply();
  // Called by Cancel after OnQueryCancel; the default calls OnCancel.
  virtual void OnReset();
  virtual BOOL OnQueryCancel() { return TRUE; }
  // OK and Cancel of a page do not end anything: the sheet does.
  void OnOK() override {}
  void OnCancel() override {}

  // Marks the page changed (enables the sheet's Apply) or unchanged.
  void SetModified(BOOL changed = TRUE);
  bool IsModified() const { return m_bModified; }

  // The tab text: the caption resource when given, else the template's caption.
  CString GetTabCaption() const;
  CPropertySheet* GetSheet() const { return m_pSheet; }

 protected:
  // Builds the page inside the sheet: controls from the template, then WM_INITDIALOG.
  BOOL CreatePage(CPropertySheet& sheet, int x, int y);

 private:
  UINT m_captionId = 0;
  CPropertySheet* m_pSheet = nullptr;
  bool m_bModified = false;
  bool m_bFirstSetActive = true;

  friend class CPropertySheet;
};

class CPropertySheet : public CDialog {
 public:
  struct Header {
    DWORD dwFlags = 0;  // PSH_HASHELP, PSH_NOAPPLYNOW
  };

  explicit CPropertySheet(LPCWSTR caption = u"", CWnd* parent = nullptr, UINT selectPage = 0);
  explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  // Pages are owned by the caller and stay in the order added.
  void AddPage(CPropertyPage* page);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetPageIndex(const CPropertyPage* page) const;  // -1 when not a page of this sheet
  int GetActiveIndex() const { return m_nActive; }
  CPropertyPage* GetActivePage() const { return GetPage(m_nActive); }
  // Activates a page (see above); FALSE when the active page refused to be left or the index is
  // not a page. Before the sheet exists it only chooses the start page.
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

  void SetTitle(LPCWSTR title);
  CString GetTitle() const { return m_strCaption; }

  // Modal: builds the sheet, runs it through the UI driver, returns IDOK or IDCANCEL.
  INT_PTR DoModal() override;
  // Builds the sheet without running it (no driver): for code that works the pages itself.
  // FALSE when it exists already or has no pages.
  BOOL CreateHidden();

  // The rectangle of a child in the sheet's coordinates (dialog units); empty when absent.
  struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  Rect GetChildRect(int id) const;

  Header m_psh;

 protected:
  // Creates the start page and activates it.
  BOOL OnInitDialog() override;
  // The OK, Cancel and Apply buttons (IDOK, IDCANCEL, ID_APPLY_NOW), as described above.
  void OnOK() override;
  void OnCancel() override;
  void OnApplyNow();
  // The active page's OnKillActive, then OnApply of every created page; TRUE when all accepted.
  BOOL ApplyPages();

 private:
  void Build();
  void UpdateApplyButton();

  CString m_strCaption;
  UINT m_nStartPage = 0;
  int m_nActive = -1;
  std::vector<CPropertyPage*> m_pages;
  int m_pageX = 0, m_pageY = 0;  // where pages sit in the sheet

  friend class CPropertyPage;

  DECLARE_MESSAGE_MAP()
};
