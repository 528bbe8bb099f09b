// CObjectPage: the third page of the options sheet, "Object & Font Map". What the table becomes
// in the drawing (an anonymous block of polylines or lines, or an AutoCAD table), which fonts and
// text objects are used, and which kinds of worksheet content are imported at all (`ImportObj`).
// Its choice of table object also reshapes the Layer & Color page and the Other page.
#pragma once

#include "options/option_file.h"
#include "base/import_obj.h"
#include "options/option_page.h"


class CObjectPage : public COptionPage {
 public:
  CObjectPage();

  void LoadFromRegistry();
  void SaveToRegistry();
  // The text object list enabled exactly when the AutoCAD font is chosen.
  void FontRule();
  // The AutoCAD table disables the border and font choices, swaps the import check boxes for the
  // table-row ones, and tells the Layer & Color and Other pages.
  void TableRule();
  // The mask of the eleven flags, and the flags of a mask.
  int BuildImportObj() const;
  void SpreadImportObj(int mask);

  ObjectBlock GetFileBlock();
  void SetFileBlock(const ObjectBlock& block);

  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  void DoDataExchange(CDataExchange* pDX) override;

  CComboBox m_cbTextObject;
  int m_bAutoShape = 1;
  int m_bBorder = 1;
  int m_bChart = 1;
  int m_bPattern = 1;
  int m_bPicture = 1;
  int m_bShading = 1;
  int m_bText = 1;
  int m_bFormControl = 0;
  int m_bMaskText = 0;
  int m_bWhiteBorder = 0;
  int m_bWhiteShading = 0;
  int m_bHasTitleRow = 1;
  int m_bHasHeaderRow = 1;
  int m_bTableStyleTextAlign = 0;
  int m_nUseFontOpt = 1;
  int m_nBorderObjOpt = 0;
  int m_nTableObjOpt = 0;
  int m_nTextObjOpt = 0;

 protected:
  void OnFontChoice() { FontRule(); }
  void OnTableChoice() { TableRule(); }
  void OnBorderFlag();
  void OnShadingFlag();
  void OnChanged() { SetModified(); }
  DECLARE_MESSAGE_MAP()
};
