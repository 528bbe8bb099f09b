/*
 * Keeps one choice of cell and text scaling in step between the page's controls, its members and
 * the active registry section. Loading, from the registry or from a file block, fills the members,
 * pushes them out with UpdateData(FALSE), sets the two list positions, which the data exchange
 * does not carry, and ends with the enable rules. Saving runs the other way: OnApply pulls the
 * controls in, CheckValues tests the ratios, and only then is anything written. Typing a ratio
 * moves its list to row 0, while choosing a row fills the two edits.
 */
#include "options/scale_page.h"

#include "options/registry.h"
#include "options/scale_table.h"
#include "platform/mfc/msgbox.h"
#include "res/resource.h"
#include "util/uti_func.h"

BEGIN_MESSAGE_MAP(CScalePage, COptionPage)
  ON_BN_CLICKED(IDC_CELL_AUTOFIT, OnCellMode)
  ON_BN_CLICKED(IDC_CELL_SCALE, OnCellMode)
  ON_BN_CLICKED(IDC_TEXT_AUTOFIT, OnTextMode)
  ON_BN_CLICKED(IDC_TEXT_SCALE, OnTextMode)
  ON_EN_CHANGE(IDC_CELL_DRAWING_UNITS, OnCellRatioTyped)
  ON_EN_CHANGE(IDC_CELL_EXCEL_POINTS, OnCellRatioTyped)
  ON_EN_CHANGE(IDC_TEXT_DRAWING_UNITS, OnTextRatioTyped)
  ON_EN_CHANGE(IDC_TEXT_EXCEL_POINTS, OnTextRatioTyped)
  ON_CBN_SELCHANGE(IDC_CELL_SCALE_LIST, OnCellScaleChosen)
  ON_CBN_SELCHANGE(IDC_TEXT_SCALE_LIST, OnTextScaleChosen)
END_MESSAGE_MAP()

CScalePage::CScalePage() : COptionPage(IDD_C6490801_37B6_4520_B168_398E08615BCF) {}

// DDX_Radio numbers a group from the button it is given, so Autofit is mode 0 and Scale is mode 1.
void CScalePage::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_TEXT_SCALE_LIST, m_cbTextScale);
  DDX_Control(pDX, IDC_CELL_SCALE_LIST, m_cbCellScale);
  DDX_Radio(pDX, IDC_CELL_AUTOFIT, m_nCellMode);
  DDX_Radio(pDX, IDC_TEXT_AUTOFIT, m_nTextMode);
  DDX_Text(pDX, IDC_CELL_DRAWING_UNITS, m_dCellDrawingUnits);
  DDX_Text(pDX, IDC_CELL_EXCEL_POINTS, m_dCellExcelPoints);
  DDX_Text(pDX, IDC_TEXT_DRAWING_UNITS, m_dTextDrawingUnits);
  DDX_Text(pDX, IDC_TEXT_EXCEL_POINTS, m_dTextExcelPoints);
}

BOOL CScalePage::OnInitDialog() {
  // The lists are attached by DDX_Control, so the base initialisation has to run before AddString.
  COptionPage::OnInitDialog();
  // The item data keeps the table row, from which ScaleChosen finds the factor. The registry and
  // the option files hold the list position instead.
  for (int row = 0; g_scaleTable[row].szName[0]; ++row) {
    m_cbCellScale.SetItemData(m_cbCellScale.AddString(g_scaleTable[row].szName), static_cast<DWORD_PTR>(row));
    m_cbTextScale.SetItemData(m_cbTextScale.AddString(g_scaleTable[row].szName), static_cast<DWORD_PTR>(row));
  }
  LoadFromRegistry();
  CellRule();
  TextRule();
  return TRUE;
}

// A missing mode keeps the member's present value, at first 1 for cells and 0 for texts; a missing
// ratio becomes 1 unit = 72 points. A negative stored position selects row 0.
void CScalePage::LoadFromRegistry() {
  const CString section = ActiveSection();
  m_nCellMode = static_cast<int>(CRegistry::GetProfileInt(section, u"CellScaleOpt", m_nCellMode));
  const int cellRow = static_cast<int>(CRegistry::GetProfileInt(section, u"CellScaleIndex", 0));
  m_nTextMode = static_cast<int>(CRegistry::GetProfileInt(section, u"FontScaleOpt", m_nTextMode));
  const int textRow = static_cast<int>(CRegistry::GetProfileInt(section, u"FontScaleIndex", 0));
  m_dCellDrawingUnits = CRegistry::GetProfileDouble(section, u"CellDrawingUnits", u"1");
  m_dCellExcelPoints = CRegistry::GetProfileDouble(section, u"CellExcelPoints", u"72");
  m_dTextDrawingUnits = CRegistry::GetProfileDouble(section, u"FontDrawingUnits", u"1");
  m_dTextExcelPoints = CRegistry::GetProfileDouble(section, u"FontExcelPoints", u"72");
  UpdateData(FALSE);
  m_cbCellScale.SetCurSel(cellRow < 0 ? 0 : cellRow);
  m_cbTextScale.SetCurSel(textRow < 0 ? 0 : textRow);
}

// Expects the radios to show the mode already, so callers update the controls first. With cells on
// Autofit the text Autofit radio is disabled, and TextRule does the reverse, so a person cannot
// pick Autofit for both. Each call marks the page modified, also during initialisation and after a
// file load.
void CScalePage::CellRule() {
  TakeRadio(IDC_CELL_AUTOFIT, m_nCellMode);
  const BOOL on = m_nCellMode == 1;
  m_cbCellScale.EnableWindow(on);
  GetDlgItem(IDC_CELL_DRAWING_UNITS)->EnableWindow(on);
  GetDlgItem(IDC_CELL_EXCEL_POINTS)->EnableWindow(on);
  GetDlgItem(IDC_TEXT_AUTOFIT)->EnableWindow(on);
  SetModified();
}

void CScalePage::TextRule() {
  TakeRadio(IDC_TEXT_AUTOFIT, m_nTextMode);
  const BOOL on = m_nTextMode == 1;
  m_cbTextScale.EnableWindow(on);
  GetDlgItem(IDC_TEXT_DRAWING_UNITS)->EnableWindow(on);
  GetDlgItem(IDC_TEXT_EXCEL_POINTS)->EnableWindow(on);
  GetDlgItem(IDC_CELL_AUTOFIT)->EnableWindow(on);
  SetModified();
}

// Row 0 carries no ratio, so the list stops naming one that the edits no longer hold. The members
// follow only at the next UpdateData(TRUE).
void CScalePage::OnCellRatioTyped() {
  m_cbCellScale.SetCurSel(0);
  SetModified();
}

void CScalePage::OnTextRatioTyped() {
  m_cbTextScale.SetCurSel(0);
  SetModified();
}

void CScalePage::ScaleChosen(CComboBox& combo, int unitsId, int pointsId, double& units, double& points) {
  const int sel = combo.GetCurSel();
  // Covers both no selection (-1) and Custom (0): the ratio in the edits stays, and the page is
  // not marked modified.
  if (sel <= 0) return;
  const int row = static_cast<int>(combo.GetItemData(sel));
  if (row <= 0 || row >= ScaleTableRows()) return;
  // The members are set along with the edits, so they agree without a data exchange. Row 17, for
  // instance, gives 1 unit = 1536 points.
  units = 1;
  points = g_scaleTable[row].dFactor;
  // Only these two fields: what was typed into the others stays as it is.
  SetDlgItemText(unitsId, mfc::FormatDialogDouble(units));
  SetDlgItemText(pointsId, mfc::FormatDialogDouble(points));
  SetModified();
}

void CScalePage::OnCellScaleChosen() {
  ScaleChosen(m_cbCellScale, IDC_CELL_DRAWING_UNITS, IDC_CELL_EXCEL_POINTS, m_dCellDrawingUnits, m_dCellExcelPoints);
}

void CScalePage::OnTextScaleChosen() {
  ScaleChosen(m_cbTextScale, IDC_TEXT_DRAWING_UNITS, IDC_TEXT_EXCEL_POINTS, m_dTextDrawingUnits, m_dTextExcelPoints);
}

BOOL CScalePage::OnApply() {
  // Text that is not a number stops here, before the registry or the active page index is touched.
  if (!UpdateData(TRUE)) return FALSE;
  const bool saved = SaveToRegistry();
  StoreActivePageIndex();  // also when the ratios were refused
  return saved ? TRUE : FALSE;
}

// Tests the members, so the controls must have been read in before. Both sides are tested even
// when one is on Autofit, and at most one message appears: with units and points both 0, only the
// one about drawing units.
bool CScalePage::CheckValues() {
  if (CUtiFunc::IsLessOrEqual(m_dCellDrawingUnits, 0) || CUtiFunc::IsLessOrEqual(m_dTextDrawingUnits, 0)) {
    AfxMessageBox(IDS_POSITIVE_DRAWING_UNITS, MB_OK);
    return false;
  }
  if (CUtiFunc::IsLessOrEqual(m_dCellExcelPoints, 0) || CUtiFunc::IsLessOrEqual(m_dTextExcelPoints, 0)) {
    AfxMessageBox(IDS_POSITIVE_EXCEL_POINTS, MB_OK);
    return false;
  }
  return true;
}

bool CScalePage::SaveToRegistry() {
  if (!CheckValues()) return false;
  const CString section = ActiveSection();
  // With nothing selected, position 1 is stored.
  const int cellRow = m_cbCellScale.GetCurSel() < 0 ? 1 : m_cbCellScale.GetCurSel();
  const int textRow = m_cbTextScale.GetCurSel() < 0 ? 1 : m_cbTextScale.GetCurSel();
  CRegistry::WriteProfileInt(section, u"CellScaleOpt", m_nCellMode);
  CRegistry::WriteProfileInt(section, u"CellScaleIndex", cellRow);
  CRegistry::WriteProfileInt(section, u"FontScaleOpt", m_nTextMode);
  CRegistry::WriteProfileInt(section, u"FontScaleIndex", textRow);
  CRegistry::WriteProfileDouble(section, u"CellDrawingUnits", m_dCellDrawingUnits);
  CRegistry::WriteProfileDouble(section, u"CellExcelPoints", m_dCellExcelPoints);
  CRegistry::WriteProfileDouble(section, u"FontDrawingUnits", m_dTextDrawingUnits);
  CRegistry::WriteProfileDouble(section, u"FontExcelPoints", m_dTextExcelPoints);
  // True means that the ratios were accepted; the results of the writes are not looked at.
  return true;
}

// Modes and ratios come from the members, the rows straight from the lists. Typed text is
// therefore included only after UpdateData(TRUE), and a list without a selection gives -1.
ScaleBlock CScalePage::GetFileBlock() {
  ScaleBlock b;
  b.cellScaleOpt = m_nCellMode;
  b.cellRow = m_cbCellScale.GetCurSel();
  b.cellDrawingUnits = m_dCellDrawingUnits;
  b.cellExcelPoints = m_dCellExcelPoints;
  b.fontScaleOpt = m_nTextMode;
  b.fontRow = m_cbTextScale.GetCurSel();
  b.fontDrawingUnits = m_dTextDrawingUnits;
  b.fontExcelPoints = m_dTextExcelPoints;
  return b;
}

// Changes the page only; the registry follows at OnApply. The rules run last because they work
// from the radios that UpdateData(FALSE) has just set.
void CScalePage::SetFileBlock(const ScaleBlock& b) {
  m_nCellMode = b.cellScaleOpt;
  m_dCellDrawingUnits = b.cellDrawingUnits;
  m_dCellExcelPoints = b.cellExcelPoints;
  m_nTextMode = b.fontScaleOpt;
  m_dTextDrawingUnits = b.fontDrawingUnits;
  m_dTextExcelPoints = b.fontExcelPoints;
  UpdateData(FALSE);
  m_cbCellScale.SetCurSel(b.cellRow);
  m_cbTextScale.SetCurSel(b.fontRow);
  CellRule();
  TextRule();
}
