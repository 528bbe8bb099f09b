// CScalePage: the second page of the options sheet, "Scale". How Excel sizes become drawing
// sizes, for cells and for text heights apart: one side fitted to the other, or a ratio of
// drawing units to Excel points, chosen from the scale table (scale_table.h) or typed in.
#pragma once

#include "options/option_file.h"
#include "options/option_page.h"

class CScalePage : public COptionPage {
 public:
  CScalePage();

  void LoadFromRegistry();
  // Validates both ratios (the drawing-units message, then the Excel-points one) and writes the
  // page's values into the active section. False when a ratio was refused: nothing is written.
  bool SaveToRegistry();
  // The list, both edits and the other side's Autofit radio enabled exactly when cells scale;
  // the same for text heights.
  void CellRule();
  void TextRule();

  ScaleBlock GetFileBlock();
  void SetFileBlock(const ScaleBlock& block);

  BOOL OnInitDialog() override;
  bool CheckValues() override;  // both ratios positive
  BOOL OnApply() override;
  void DoDataExchange(CDataExchange* pDX) override;

  CComboBox m_cbTextScale;
  CComboBox m_cbCellScale;
  int m_nCellMode = 1;
  int m_nTextMode = 0;
  double m_dCellDrawingUnits = 0.0;
  double m_dCellExcelPoints = 0.0;
  double m_dTextDrawingUnits = 0.0;
  double m_dTextExcelPoints = 0.0;

 protected:
  void OnCellMode() { CellRule(); }
  void OnTextMode() { TextRule(); }
  void OnCellRatioTyped();
  void OnTextRatioTyped();
  void OnCellScaleChosen();
  void OnTextScaleChosen();
  DECLARE_MESSAGE_MAP()

 private:
  // Puts a chosen row's ratio (1 drawing unit = the row's factor) into two edits and members.
  void ScaleChosen(CComboBox& combo, int unitsId, int pointsId, double& units, double& points);
};
