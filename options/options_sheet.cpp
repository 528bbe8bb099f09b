#include "options/options_sheet.h"

#include "options/registry.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/msgbox.h"
#include "platform/win/shell.h"
#include "res/resource.h"

namespace {

// The Template button's extra width to the left of the place it takes from OK: 40 pixels, in
// dialog units of the sheet's 8-point font (a dialog unit is about 1.5 pixels across).
constexpr int kTemplateExtraWidth = 27;

}  // namespace

BEGIN_MESSAGE_MAP(COptionsSheet, CPropertySheet)
  ON_COMMAND(IDHELP, OnHelp)
  ON_COMMAND(IDC_TEMPLATE_BUTTON, OnTemplate)
  ON_COMMAND(ID_TEMPLATE_LOAD, OnLoadFromFile)
  ON_COMMAND(ID_TEMPLATE_SAVE, OnSaveToFile)
END_MESSAGE_MAP()

COptionsSheet::COptionsSheet(LPCWSTR caption) : CPropertySheet(caption, nullptr, 0) {
  m_psh.dwFlags |= PSH_HASHELP;
  AddPage(&m_layerColorPage);
  AddPage(&m_scalePage);
  AddPage(&m_objectPage);
  AddPage(&m_otherPage);
}

BOOL COptionsSheet::OnInitDialog() {
  CPropertySheet::OnInitDialog();  // page 0 first: the Object & Font Map page reaches into it
  int index = static_cast<int>(CRegistry::GetProfileInt(kGlobalSection, u"ActivePageIndex", 0));
  if (index < 0) index = 0;
  SetActivePage(index);

  const Rect ok = GetChildRect(IDOK);
  const Rect cancel = GetChildRect(IDCANCEL);
  const Rect tabs = GetChildRect(AFX_IDC_TAB_CONTROL);
  const int gap = cancel.left - ok.right;
  // Left of OK, one gap away; with OK, Cancel, Apply and Help in the row the wide button would
  // start left of the sheet, so it starts at the tabs' left edge and takes the room up to OK.
  int width = ok.right - ok.left + kTemplateExtraWidth;
  int left = ok.left - gap - width;
  if (left < tabs.left) {
    left = tabs.left;
    width = ok.left - gap - left;
  }
  CString caption;
  caption.LoadString(IDS_TEMPLATE_BUTTON);
  m_templateButton.CreateControl(u"Button", caption, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, left, ok.top, width,
                                 ok.bottom - ok.top, this, IDC_TEMPLATE_BUTTON);
  return TRUE;
}

void COptionsSheet::OnTemplate() {
  CMenu menu;
  if (!menu.LoadMenu(IDM_TEMPLATE)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  // The button's lower left corner, in the sheet's coordinates (the model has no screen).
  const Rect button = GetChildRect(IDC_TEMPLATE_BUTTON);
  popup->TrackPopupMenu(TPM_LEFTALIGN, State().x + button.left, State().y + button.bottom, this);
}

bool COptionsSheet::VisitAllPages() {
  const int remembered = GetActiveIndex();
  for (int i = 0; i < GetPageCount(); ++i)
    if (!SetActivePage(i)) return false;
  return SetActivePage(remembered) != FALSE;
}

void COptionsSheet::OnSaveToFile() {
  CString filter;
  filter.LoadString(IDS_OPTION_FILE_FILTER);
  CFileDialog dialog(FALSE, u"opt", u"Untitled", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this);
  if (dialog.DoModal() != IDOK) return;
  SaveOptionFile(dialog.GetPathName());
}

bool COptionsSheet::SaveOptionFile(const CString& path) {
  if (!VisitAllPages()) return false;
  for (int i = 0; i < GetPageCount(); ++i)
    if (!GetPage(i)->UpdateData(TRUE)) return false;
  OptionFile file;
  file.layerColor = m_layerColorPage.GetFileBlock();
  file.scale = m_scalePage.GetFileBlock();
  file.object = m_objectPage.GetFileBlock();
  file.other = m_otherPage.GetFileBlock();
  CString message;
  if (!WriteOptionFile(path, file, &message)) {
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

void COptionsSheet::OnLoadFromFile() {
  const CString folder = CRegistry::GetProfileString(kGlobalSection, u"OptionFileFolder", u"");
  CString filter;
  filter.LoadString(IDS_OPTION_FILE_FILTER);
  CFileDialog dialog(TRUE, u"opt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, nullptr);
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK) return;
  CRegistry::WriteProfileString(kGlobalSection, u"OptionFileFolder", dialog.GetFolderPath());
  LoadOptionFile(dialog.GetPathName());
}

bool COptionsSheet::LoadOptionFile(const CString& path) {
  if (!VisitAllPages()) return false;
  OptionFile file;
  CString message;
  if (!ReadOptionFile(path, &file, &message)) {
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  m_layerColorPage.SetFileBlock(file.layerColor);
  m_scalePage.SetFileBlock(file.scale);
  m_objectPage.SetFileBlock(file.object);
  if (file.other) m_otherPage.SetFileBlock(*file.other);
  return true;
}

bool COptionsSheet::ApplyWhole() {
  for (int i = 0; i < GetPageCount(); ++i) {
    auto* page = dynamic_cast<COptionPage*>(GetPage(i));
    if (!page || !page->IsCreated()) continue;
    if (!page->UpdateData(TRUE) || !page->CheckValues()) {
      SetActivePage(i);
      return false;
    }
  }
  return Apply();
}

void COptionsSheet::OnHelp() {
  // The help file beside this module: <folder>/Quillgrid.chm.
  WCHAR module[4096] = {};
  if (!GetModuleFileNameW(reinterpret_cast<HMODULE>(&RunOptionsSheet), module, 4096)) return;
  CString path(module);
  path = path.Left(path.ReverseFind(u'/') + 1) + u"Quillgrid.chm";
  ShellExecuteW(nullptr, u"open", path, nullptr, nullptr, SW_SHOWNORMAL);
}

INT_PTR RunOptionsSheet(int funcState) {
  CString caption;
  const bool current = CRegistry::GetSheetSection(funcState) == kCurrentOptionsSection;
  caption.LoadString(current ? IDS_CURRENT_OPTIONS_CAPTION : IDS_OPTIONS_CAPTION);
  COptionsSheet sheet(caption);
  sheet.SetFuncState(funcState);
  return sheet.DoModal();
}
