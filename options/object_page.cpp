/*
 * Keeps the choices of table object, font, text object and imported content, and shows only the
 * controls that fit them. Values pass between registry section or option file, members and
 * controls, with UpdateData as the link to the controls. Eleven import flags are separate members
 * on the page but one mask in the registry. After each load the font rule runs first and the table
 * rule second, because the table rule has the last word on the text object list and also adjusts
 * two other pages.
 */
#include "options/object_page.h"

#include "options/layer_color_page.h"
#include "options/options_sheet.h"
#include "options/other_page.h"
#include "options/registry.h"
#include "res/resource.h"

namespace {

// The flags of the mask, in the order the mask is built.
struct MaskFlag {
  // Pairs a flag's member with its bit, so that building and spreading the mask work from the same
  // table and cannot disagree.
  int CObjectPage::*member;
  int bit;
};
constexpr MaskFlag kMaskFlags[] = {
    {&CObjectPage::m_bBorder, kImportBorder},           {&CObjectPage::m_bText, kImportText},
    {&CObjectPage::m_bMaskText, kImportMaskText},       {&CObjectPage::m_bPattern, kImportPattern},
    {&CObjectPage::m_bShading, kImportShading},         {&CObjectPage::m_bAutoShape, kImportAutoShape},
    {&CObjectPage::m_bPicture, kImportPicture},         {&CObjectPage::m_bChart, kImportChart},
    {&CObjectPage::m_bFormControl, kImportFormControl}, {&CObjectPage::m_bWhiteBorder, kImportWhiteBorder},
    {&CObjectPage::m_bWhiteShading, kImportWhiteShading},
};

// Shown for the anonymous block and hidden for the AutoCAD table. Mask Text, the eleventh flag, is
// not listed because TableRule disables it instead of hiding it.
constexpr int kImportChecks[] = {IDC_IMPORT_TEXT,       IDC_IMPORT_BORDER,       IDC_IMPORT_PATTERN,     IDC_IMPORT_SHADING,
                                 IDC_IMPORT_AUTOSHAPE,  IDC_IMPORT_PICTURE,      IDC_IMPORT_CHART,       IDC_IMPORT_FORM_CONTROL,
                                 IDC_IMPORT_WHITE_BORDER, IDC_IMPORT_WHITE_SHADING};
// Shown only for the AutoCAD table, in place of the import check boxes.
constexpr int kTableRowChecks[] = {IDC_TABLE_HAS_TITLE, IDC_TABLE_HAS_HEADER, IDC_TABLE_STYLE_TEXT_ALIGN};

}  // namespace

BEGIN_MESSAGE_MAP(CObjectPage, COptionPage)
  ON_BN_CLICKED(IDC_ACAD_FONT, OnFontChoice)
  ON_BN_CLICKED(IDC_EXCEL_FONT, OnFontChoice)
  ON_BN_CLICKED(IDC_TABLE_BLOCK, OnTableChoice)
  ON_BN_CLICKED(IDC_TABLE_ACAD, OnTableChoice)
  ON_BN_CLICKED(IDC_IMPORT_BORDER, OnBorderFlag)
  ON_BN_CLICKED(IDC_IMPORT_SHADING, OnShadingFlag)
  ON_BN_CLICKED(IDC_BORDER_POLYLINE, OnChanged)
  ON_BN_CLICKED(IDC_BORDER_LINE, OnChanged)
  ON_BN_CLICKED(IDC_IMPORT_WHITE_BORDER, OnChanged)
  ON_BN_CLICKED(IDC_IMPORT_TEXT, OnChanged)
  ON_BN_CLICKED(IDC_IMPORT_PATTERN, OnChanged)
  ON_BN_CLICKED(IDC_IMPORT_WHITE_SHADING, OnChanged)
  ON_BN_CLICKED(IDC_IMPORT_AUTOSHAPE, OnChanged)
  ON_BN_CLICKED(IDC_IMPORT_PICTURE, OnChanged)
  ON_BN_CLICKED(IDC_IMPORT_CHART, OnChanged)
  ON_CBN_SELCHANGE(IDC_TEXT_OBJECT, OnChanged)
END_MESSAGE_MAP()

CObjectPage::CObjectPage() : COptionPage(u"BE29A112-E337-44f9-B850-1574A9C68CD4") {}

void CObjectPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_TEXT_OBJECT, m_cbTextObject);
  DDX_Check(pDX, IDC_IMPORT_AUTOSHAPE, m_bAutoShape);
  DDX_Check(pDX, IDC_IMPORT_BORDER, m_bBorder);
  DDX_Check(pDX, IDC_IMPORT_CHART, m_bChart);
  DDX_Check(pDX, IDC_IMPORT_PATTERN, m_bPattern);
  DDX_Check(pDX, IDC_IMPORT_PICTURE, m_bPicture);
  DDX_Check(pDX, IDC_IMPORT_SHADING, m_bShading);
  DDX_Check(pDX, IDC_IMPORT_TEXT, m_bText);
  DDX_Check(pDX, IDC_IMPORT_FORM_CONTROL, m_bFormControl);
  DDX_Check(pDX, IDC_MASK_TEXT, m_bMaskText);
  DDX_Check(pDX, IDC_IMPORT_WHITE_BORDER, m_bWhiteBorder);
  DDX_Check(pDX, IDC_IMPORT_WHITE_SHADING, m_bWhiteShading);
  DDX_Check(pDX, IDC_TABLE_HAS_TITLE, m_bHasTitleRow);
  DDX_Check(pDX, IDC_TABLE_HAS_HEADER, m_bHasHeaderRow);
  DDX_Check(pDX, IDC_TABLE_STYLE_TEXT_ALIGN, m_bTableStyleTextAlign);
  DDX_Radio(pDX, IDC_ACAD_FONT, m_nUseFontOpt);
  DDX_Radio(pDX, IDC_BORDER_POLYLINE, m_nBorderObjOpt);
  DDX_Radio(pDX, IDC_TABLE_BLOCK, m_nTableObjOpt);
  DDX_CBIndex(pDX, IDC_TEXT_OBJECT, m_nTextObjOpt);
}

BOOL CObjectPage::OnInitDialog() {
  COptionPage::OnInitDialog();
  // The order is part of the stored format: TextObjOpt is the position, 0 for MText and 1 for
  // Text. Both must be in the list before LoadFromRegistry, whose UpdateData selects one of them.
  m_cbTextObject.AddString(u"MText");
  m_cbTextObject.AddString(u"Text");
  LoadFromRegistry();
  FontRule();
  TableRule();
  return TRUE;
}

int CObjectPage::BuildImportObj() const {
  int mask = 0;
  // Any value other than 0 sets the bit, so with only Border and Text checked the result is
  // kImportBorder | kImportText.
  for (const MaskFlag& f : kMaskFlags)
    if (this->*f.member) mask |= f.bit;
  return mask;
}

// Sets all eleven members, clearing those whose bit is absent. Bits outside the table are dropped
// and do not return when the mask is built again.
void CObjectPage::SpreadImportObj(int mask) {
  for (const MaskFlag& f : kMaskFlags) this->*f.member = (mask & f.bit) ? 1 : 0;
}

void CObjectPage::LoadFromRegistry() {
  const CString section = ActiveSection();
  // Each member serves as its own default, so a missing entry leaves that choice unchanged.
  m_nTableObjOpt = static_cast<int>(CRegistry::GetProfileInt(section, u"TableObjOpt", m_nTableObjOpt));
  m_nBorderObjOpt = static_cast<int>(CRegistry::GetProfileInt(section, u"BorderObjOpt", m_nBorderObjOpt));
  m_nUseFontOpt = static_cast<int>(CRegistry::GetProfileInt(section, u"UseFontOpt", m_nUseFontOpt));
  m_nTextObjOpt = static_cast<int>(CRegistry::GetProfileInt(section, u"TextObjOpt", m_nTextObjOpt));
  m_bHasHeaderRow = static_cast<int>(CRegistry::GetProfileInt(section, u"TableHasHeader", m_bHasHeaderRow));
  m_bHasTitleRow = static_cast<int>(CRegistry::GetProfileInt(section, u"TableHasTitle", m_bHasTitleRow));
  m_bTableStyleTextAlign =
      static_cast<int>(CRegistry::GetProfileInt(section, u"ApplyTableStyleTextAlign", m_bTableStyleTextAlign));
  // The import flags do not follow that pattern: if the entry is missing, kImportObjDefault
  // decides all eleven, whatever the members held.
  SpreadImportObj(static_cast<int>(CRegistry::GetProfileInt(section, u"ImportObj", kImportObjDefault)));
  UpdateData(FALSE);
}

void CObjectPage::FontRule() {
  TakeRadio(IDC_ACAD_FONT, m_nUseFontOpt);
  // Value 0 is the AutoCAD font. The table choice is not looked at here, so wherever both rules
  // run, TableRule has to come second.
  m_cbTextObject.EnableWindow(m_nUseFontOpt == 0);
  SetModified();
}

void CObjectPage::TableRule() {
  TakeRadio(IDC_TABLE_BLOCK, m_nTableObjOpt);
  // The font choice is taken as well, because the text object list depends on both groups.
  TakeRadio(IDC_ACAD_FONT, m_nUseFontOpt);
  const bool table = m_nTableObjOpt == 1;
  // These stay visible but cannot be used with an AutoCAD table; their values are kept and still
  // stored.
  for (int id : {IDC_BORDER_POLYLINE, IDC_BORDER_LINE, IDC_ACAD_FONT, IDC_EXCEL_FONT, IDC_MASK_TEXT})
    GetDlgItem(id)->EnableWindow(!table);
  // Enabled only for the block together with the AutoCAD font. Going from table back to block with
  // the Excel font chosen therefore leaves the list disabled.
  m_cbTextObject.EnableWindow(!table && m_nUseFontOpt == 0);
  for (int id : kImportChecks) GetDlgItem(id)->ShowWindow(table ? SW_HIDE : SW_SHOW);
  for (int id : kTableRowChecks) GetDlgItem(id)->ShowWindow(table ? SW_SHOW : SW_HIDE);
  // The sheet is tested because the pointer may be null; the page's own controls are already
  // switched by then.
  if (COptionsSheet* sheet = OptionsSheet()) {
    // A page not yet created has no controls to switch; it reads TableObjOpt from the registry
    // when it loads.
    if (sheet->m_layerColorPage.IsCreated()) sheet->m_layerColorPage.SetTableMode(!table);
    sheet->m_otherPage.SetInsertionPointSwitch(!table);
  }
  SetModified();
}

void CObjectPage::OnBorderFlag() {
  // The click has changed only the check box, so the member is brought up to date before it is
  // tested.
  TakeCheck(IDC_IMPORT_BORDER, m_bBorder);
  if (!m_bBorder) {
    // White borders make no sense without borders. Both the member and the box are cleared: with
    // the box left checked, UpdateData(TRUE) on Apply would set the flag again.
    m_bWhiteBorder = 0;
    CheckDlgButton(IDC_IMPORT_WHITE_BORDER, BST_UNCHECKED);
  }
  // Checking Border again enables the box but leaves it unchecked; the earlier choice is not
  // remembered.
  GetDlgItem(IDC_IMPORT_WHITE_BORDER)->EnableWindow(m_bBorder != 0);
  SetModified();
}

// The same dependency as for borders: without Shading, White Shading is cleared in member and box
// and then disabled.
void CObjectPage::OnShadingFlag() {
  TakeCheck(IDC_IMPORT_SHADING, m_bShading);
  if (!m_bShading) {
    m_bWhiteShading = 0;
    CheckDlgButton(IDC_IMPORT_WHITE_SHADING, BST_UNCHECKED);
  }
  GetDlgItem(IDC_IMPORT_WHITE_SHADING)->EnableWindow(m_bShading != 0);
  SetModified();
}

BOOL CObjectPage::OnApply() {
  // Most check boxes only mark the page as changed when clicked, so this is where their state
  // reaches the members that SaveToRegistry writes.
  if (!UpdateData(TRUE)) return FALSE;
  SaveToRegistry();
  StoreActivePageIndex();
  return TRUE;
}

void CObjectPage::SaveToRegistry() {
  const CString section = ActiveSection();
  CRegistry::WriteProfileInt(section, u"TableObjOpt", m_nTableObjOpt);
  CRegistry::WriteProfileInt(section, u"BorderObjOpt", m_nBorderObjOpt);
  CRegistry::WriteProfileInt(section, u"UseFontOpt", m_nUseFontOpt);
  CRegistry::WriteProfileInt(section, u"TextObjOpt", m_nTextObjOpt);
  CRegistry::WriteProfileInt(section, u"TableHasTitle", m_bHasTitleRow);
  CRegistry::WriteProfileInt(section, u"TableHasHeader", m_bHasHeaderRow);
  CRegistry::WriteProfileInt(section, u"ApplyTableStyleTextAlign", m_bTableStyleTextAlign);
  // The eleven flags are stored only as this one number, which LoadFromRegistry spreads again.
  CRegistry::WriteProfileInt(section, u"ImportObj", BuildImportObj());
}

// Works from the members alone, so UpdateData(TRUE) has to come first if the controls have been
// changed since the last transfer.
ObjectBlock CObjectPage::GetFileBlock() {
  ObjectBlock b;
  b.tableObjOpt = m_nTableObjOpt;
  b.borderObjOpt = m_nBorderObjOpt;
  b.useFontOpt = m_nUseFontOpt;
  b.textObjOpt = m_nTextObjOpt;
  b.border = m_bBorder;
  b.text = m_bText;
  b.pattern = m_bPattern;
  b.shading = m_bShading;
  b.autoShape = m_bAutoShape;
  b.picture = m_bPicture;
  b.chart = m_bChart;
  // Most flags also have a field of their own in the block; Form Control and Mask Text travel only
  // in this mask.
  b.importObj = BuildImportObj();
  b.whiteBorder = m_bWhiteBorder;
  b.whiteShading = m_bWhiteShading;
  b.hasTitleRow = m_bHasTitleRow;
  b.hasHeaderRow = m_bHasHeaderRow;
  b.applyTableStyleTextAlign = m_bTableStyleTextAlign;
  return b;
}

void CObjectPage::SetFileBlock(const ObjectBlock& b) {
  m_nTableObjOpt = b.tableObjOpt;
  m_nBorderObjOpt = b.borderObjOpt;
  m_nUseFontOpt = b.useFontOpt;
  m_nTextObjOpt = b.textObjOpt;
  // These seven flags come from their own fields, so the mask's bits for them are ignored even if
  // they differ.
  m_bBorder = b.border;
  m_bText = b.text;
  m_bPattern = b.pattern;
  m_bShading = b.shading;
  m_bAutoShape = b.autoShape;
  m_bPicture = b.picture;
  m_bChart = b.chart;
  // Of the whole mask only Form Control is taken; Mask Text keeps what the page had.
  if (b.importObj) m_bFormControl = (*b.importObj & kImportFormControl) ? 1 : 0;
  // Optional fields: where the block has none, the page keeps its present value.
  if (b.whiteBorder) m_bWhiteBorder = *b.whiteBorder;
  if (b.whiteShading) m_bWhiteShading = *b.whiteShading;
  if (b.hasTitleRow) m_bHasTitleRow = *b.hasTitleRow;
  if (b.hasHeaderRow) m_bHasHeaderRow = *b.hasHeaderRow;
  if (b.applyTableStyleTextAlign) m_bTableStyleTextAlign = *b.applyTableStyleTextAlign;
  // Before the rules, since they take the radio values back from the controls and would otherwise
  // undo the values just loaded.
  UpdateData(FALSE);
  FontRule();
  // The table rule too, so that the check boxes shown and the other pages agree with the
  // table object just loaded.
  TableRule();
}
