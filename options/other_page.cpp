/*
 * Runs the options page for rotation, link paths, the pictures folder, descender offset and line
 * spacing. On opening, the store is read into the members, the members go to the controls, and
 * then the two rule methods enable the fields that depend on a check box. OnApply goes the other
 * way: controls to members, check, store. GetFileBlock and SetFileBlock exchange part of the same
 * members with an option file and do not touch the store. The two combo boxes are bound as
 * controls only, so their selection is read and set directly and UpdateData does not carry it.
 */
#include "options/other_page.h"

#include "options/registry.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/msgbox.h"
#include "platform/win/crt.h"
#include "platform/win/shell.h"
#include "res/resource.h"
#include "util/uti_func.h"

namespace {

constexpr int kMaxPathChars = 260;  // a pictures folder must be shorter

}  // namespace

BEGIN_MESSAGE_MAP(COtherPage, COptionPage)
  ON_BN_CLICKED(IDC_BROWSE_FOLDER, OnBrowseFolder)
  ON_EN_CHANGE(IDC_ROTATION, OnChanged)
  ON_EN_CHANGE(IDC_PICTURES_FOLDER, OnChanged)
  ON_EN_CHANGE(IDC_DESCENDER_CHARS, OnChanged)
  ON_EN_CHANGE(IDC_DESCENDER_POINTS, OnChanged)
  ON_CBN_SELCHANGE(IDC_LINK_PATH_TYPE, OnChanged)
  ON_CBN_SELCHANGE(IDC_INSERTION_POINT, OnChanged)
  ON_BN_CLICKED(IDC_OFFSET_DESCENDERS, OnDescenders)
  ON_BN_CLICKED(IDC_PARAGRAPH, OnParagraph)
END_MESSAGE_MAP()

COtherPage::COtherPage() : COptionPage(u"E801CC5F-DFC6-4A46-AEBC-7F5BE9ADC46A") {}

void COtherPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_ROTATION, m_dRotation);
  DDX_Text(pDX, IDC_PICTURES_FOLDER, m_strPicturesFolder);
  DDX_Control(pDX, IDC_LINK_PATH_TYPE, m_cbLinkPathType);
  DDX_Control(pDX, IDC_INSERTION_POINT, m_cbInsertionPoint);
  DDX_Check(pDX, IDC_OFFSET_DESCENDERS, m_bOffsetDescenders);
  DDX_Check(pDX, IDC_ONLY_PRINT_AREA, m_bOnlyPrintArea);
  DDX_Check(pDX, IDC_USE_RANGE_NAME, m_bUseRangeName);
  DDX_Check(pDX, IDC_EMBED_WORKBOOK, m_bEmbedWorkbook);
  DDX_Text(pDX, IDC_DESCENDER_CHARS, m_strDescenderChars);
  DDX_Text(pDX, IDC_DESCENDER_POINTS, m_dDescenderPoints);
  DDX_Text(pDX, IDC_LINE_SPACING, m_strLineSpacing);
  DDX_Check(pDX, IDC_PARAGRAPH, m_bParagraph);
}

BOOL COtherPage::OnInitDialog() {
  COptionPage::OnInitDialog();
  // The position in the list is the number kept in the store, so the order must stay: LinkPathType
  // 1 is "Relative path", InsertionPointType 2 is "Left Bottom".
  for (const WCHAR* item : {u"Full path", u"Relative path", u"No path"}) m_cbLinkPathType.AddString(item);
  for (const WCHAR* item : {u"Left Top", u"Right Top", u"Left Bottom", u"Right Bottom"}) m_cbInsertionPoint.AddString(item);
  m_cbLinkPathType.SetCurSel(0);
  m_cbInsertionPoint.SetCurSel(0);
  LoadFromRegistry();
  // Both rules read their check box back from the dialog, so they must run after LoadFromRegistry
  // has set it.
  DescenderRule();
  ParagraphRule();
  m_cbInsertionPoint.EnableWindow(m_bInsertionPointSwitch != 0);
  return TRUE;
}

void COtherPage::LoadFromRegistry() {
  const CString section = ActiveSection();
  // Only hidden: the value is still loaded and stored with the rest.
  if (FuncState() != 0) GetDlgItem(IDC_EMBED_WORKBOOK)->ShowWindow(SW_HIDE);
  m_dRotation = CRegistry::GetProfileDouble(section, u"RotationDegree", u"0");
  m_strPicturesFolder = CRegistry::GetProfileString(kGlobalSection, u"PicturesFolder", u"");
  // CheckValues refuses an empty folder, so the page starts with a usable one when none is stored.
  if (m_strPicturesFolder.IsEmpty()) m_strPicturesFolder = CUtiFunc::GetMyDocumentsFolder() + u"Quillgrid Pictures/";
  m_cbLinkPathType.SetCurSel(static_cast<int>(CRegistry::GetProfileInt(kGlobalSection, u"LinkPathType", 0)));
  m_cbInsertionPoint.SetCurSel(static_cast<int>(CRegistry::GetProfileInt(kGlobalSection, u"InsertionPointType", 0)));
  // Here and in the similar reads below, the member's present value is the fallback, so a missing
  // entry leaves it unchanged.
  m_bOffsetDescenders = static_cast<int>(CRegistry::GetProfileInt(kGlobalSection, u"HasShiftChar", m_bOffsetDescenders));
  m_bOnlyPrintArea = static_cast<int>(CRegistry::GetProfileInt(section, u"OnlyPrintArea", m_bOnlyPrintArea));
  m_bUseRangeName = static_cast<int>(CRegistry::GetProfileInt(section, u"UseRangeName", m_bUseRangeName));
  m_strLineSpacing = CRegistry::GetProfileString(section, u"LineSpacing", m_strLineSpacing);
  m_bEmbedWorkbook = static_cast<int>(CRegistry::GetProfileInt(kGlobalSection, u"EmbedWorkbook", m_bEmbedWorkbook));
  m_strDescenderChars = CRegistry::GetProfileString(kGlobalSection, u"ShiftChar", m_strDescenderChars);
  m_dDescenderPoints = CRegistry::GetProfileDouble(kGlobalSection, u"ShiftPoints", u"0");
  // The sign of the line spacing is the Paragraph switch.
  if (_wcstod(m_strLineSpacing) > 0) {
    // A stored "1.5" sets Paragraph and shows 1.5. A stored "-1.16" clears it and shows 1.16
    // without the sign, which SaveToRegistry puts back.
    m_bParagraph = 1;
  } else {
    m_bParagraph = 0;
    m_strLineSpacing.TrimLeft(u'-');
  }
  UpdateData(FALSE);
}

void COtherPage::DescenderRule() {
  TakeCheck(IDC_OFFSET_DESCENDERS, m_bOffsetDescenders);
  GetDlgItem(IDC_DESCENDER_CHARS)->EnableWindow(m_bOffsetDescenders != 0);
  GetDlgItem(IDC_DESCENDER_POINTS)->EnableWindow(m_bOffsetDescenders != 0);
}

void COtherPage::ParagraphRule() {
  TakeCheck(IDC_PARAGRAPH, m_bParagraph);
  GetDlgItem(IDC_LINE_SPACING)->EnableWindow(m_bParagraph != 0);
}

void COtherPage::OnBrowseFolder() {
  CString title;
  title.LoadString(IDS_PICK_DIRECTORY);
  WCHAR name[MAX_PATH] = {};
  BROWSEINFOW bi{GetSafeHwnd(), nullptr, name, title, BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN, nullptr, 0, 0};
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  // Null means that the user cancelled, and the folder stays as it was.
  if (!pidl) return;
  WCHAR path[MAX_PATH];
  if (SHGetPathFromIDListW(pidl, path)) {
    m_strPicturesFolder = path;
    // Only the folder field: what was typed into the others stays as it is.
    SetDlgItemText(IDC_PICTURES_FOLDER, m_strPicturesFolder);
    SetModified();
  }
  // The shell allocated the list and the caller owns it, so it is freed even when it has no file
  // system path.
  ILFree(pidl);
}

// Tests the members, not the controls, so UpdateData(TRUE) has to come first. It can also create a
// folder on disk, as a side effect of testing a relative path.
bool COtherPage::CheckValues() {
  // A path of 259 characters passes, one of 260 is refused.
  if (m_strPicturesFolder.IsEmpty() || m_strPicturesFolder.GetLength() >= kMaxPathChars) {
    AfxMessageBox(IDS_INVALID_PATH, MB_OK);
    return false;
  }
  if (PathIsRelativeW(m_strPicturesFolder)) {
    CString base = CRegistry::GetProfileString(kGlobalSection, u"CurDrawingFolder", u"");
    if (!base.IsEmpty()) {
      CString full = base.Left(kMaxPathChars - 1);
      CUtiFunc::AddBackslash(full);
      full += m_strPicturesFolder;
      // Only a missing parent folder counts as a failure here; a folder that already exists also
      // makes the call fail, yet is accepted. GetLastError must directly follow the call, before
      // anything else can change the code.
      if (!CreateDirectoryW(full, nullptr) && GetLastError() == ERROR_PATH_NOT_FOUND) {
        CString message;
        message.Format(IDS_FAILED_TO_CREATE, static_cast<LPCWSTR>(full));
        AfxMessageBox(message, MB_OK);
        return false;
      }
    }
  }
  return true;
}

// Nothing is stored unless both the exchange and the check succeed; returning FALSE reports the
// refusal.
BOOL COtherPage::OnApply() {
  if (!UpdateData(TRUE)) return FALSE;
  if (!CheckValues()) return FALSE;
  SaveToRegistry();
  StoreActivePageIndex();
  return TRUE;
}

void COtherPage::SaveToRegistry() {
  const CString section = ActiveSection();
  CRegistry::WriteProfileDouble(section, u"RotationDegree", m_dRotation);
  CRegistry::WriteProfileInt(section, u"InsertionPointType", m_cbInsertionPoint.GetCurSel());
  CRegistry::WriteProfileString(kGlobalSection, u"PicturesFolder", m_strPicturesFolder);
  // Without a selection the combo box reports -1, which is stored as 0, "Full path".
  CRegistry::WriteProfileInt(kGlobalSection, u"LinkPathType", m_cbLinkPathType.GetCurSel() < 0 ? 0 : m_cbLinkPathType.GetCurSel());
  CRegistry::WriteProfileInt(kGlobalSection, u"HasShiftChar", m_bOffsetDescenders);
  // An empty field is not written, so the characters stored earlier remain.
  if (!m_strDescenderChars.IsEmpty()) {
    CString chars(m_strDescenderChars);
    chars.Trim();
    CRegistry::WriteProfileString(kGlobalSection, u"ShiftChar", chars);
  }
  CRegistry::WriteProfileInt(section, u"OnlyPrintArea", m_bOnlyPrintArea);
  CRegistry::WriteProfileInt(section, u"UseRangeName", m_bUseRangeName);
  CRegistry::WriteProfileInt(kGlobalSection, u"EmbedWorkbook", m_bEmbedWorkbook);
  CRegistry::WriteProfileDouble(kGlobalSection, u"ShiftPoints", m_dDescenderPoints);
  CString spacing(m_strLineSpacing);
  const double value = _wcstod(spacing);
  // A spacing outside 0.5 to 4.0 is replaced by 1.16 without a message. Text that is no number
  // converts to 0 and is replaced too.
  if (CUtiFunc::IsLess(value, 0.5) || CUtiFunc::IsGreater(value, 4.0)) spacing = u"1.16";
  // The sign is added after the range test, which expects a positive number: 1.5 with Paragraph
  // off is stored as "-1.5".
  if (!m_bParagraph) spacing = u"-" + spacing;
  CRegistry::WriteProfileString(section, u"LineSpacing", spacing);
}

// Takes the texts and numbers from the members, so the caller must run UpdateData(TRUE) first, as
// SaveOptionFile does.
OtherBlock COtherPage::GetFileBlock() {
  OtherBlock b;
  b.rotation = m_dRotation;
  b.linkPathRow = m_cbLinkPathType.GetCurSel() < 0 ? 0 : m_cbLinkPathType.GetCurSel();
  b.picturesFolder = m_strPicturesFolder;
  b.offsetDescenders = m_bOffsetDescenders;
  b.descenderChars = m_strDescenderChars;
  b.descenderChars.Trim();
  b.descenderPoints = m_dDescenderPoints;
  return b;
}

void COtherPage::SetFileBlock(const OtherBlock& b) {
  m_dRotation = b.rotation;
  m_strPicturesFolder = b.picturesFolder;
  m_bOffsetDescenders = b.offsetDescenders;
  m_strDescenderChars = b.descenderChars;
  m_dDescenderPoints = b.descenderPoints;
  // Writes all bound members to the controls, including those the file does not carry, such as the
  // line spacing. They must be up to date beforehand or typed text would be lost; LoadOptionFile
  // visits all pages first for this.
  UpdateData(FALSE);
  m_cbLinkPathType.SetCurSel(b.linkPathRow);
  // Has to follow UpdateData, because it reads the check box back into the member and would
  // otherwise bring back the old state.
  DescenderRule();
}
