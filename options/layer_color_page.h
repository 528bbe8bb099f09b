// CLayerColorPage: the first page of the options sheet, "Layer & Color". The layers that receive
// the table's borders, texts, shapes, images and fills, and how border and text colours are made.
// Its layer lists and colour lists come from the companion list block (list_block_reader.h);
// without one the layer lists are empty and the colour lists show the colour table.
#pragma once

#include "options/option_file.h"
#include "options/option_page.h"
#include "platform/mfc/colour_picker.h"

class CLayerColorPage : public COptionPage {
 public:
  CLayerColorPage();

  // Fills the lists from the companion list block, then the controls from the active section.
  void LoadFromRegistry();
  // Writes the page's values into the active section (an empty layer name as "*").
  void SaveToRegistry();
  // Switches captions and layer combos between the anonymous block (layers apply) and the
  // AutoCAD table (the table style's colours apply).
  void SetTableMode(bool layersApply);
  // The rules: Thin and Thick enabled exactly when borders take colours by lineweight; Regular
  // and Bold exactly when texts take colours by font style.
  void BorderColourRule();
  void TextColourRule();

  // The page's block of an option file: from the controls, and back into them.
  LayerColorBlock GetFileBlock();
  void SetFileBlock(const LayerColorBlock& block);

  BOOL OnInitDialog() override;
  bool CheckValues() override;  // the layer names hold no invalid character
  BOOL OnApply() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // Members, in the order the page declares them.
  CComboBox m_cbTextLayer;
  CComboBox m_cbBorderLayer;
  CComboBox m_cbShapeLayer;
  CComboBox m_cbFillLayer;
  CComboBox m_cbImageLayer;
  CColourPickerCB m_cbThinColor;
  CColourPickerCB m_cbThickColor;
  CColourPickerCB m_cbRegularColor;
  CColourPickerCB m_cbBoldColor;
  int m_nLineClrOpt = 1;
  int m_nTextClrOpt = 1;
  int m_nThinColor = 0;
  int m_nThickColor = 0;
  int m_nRegularColor = 0;
  int m_nBoldColor = 0;
  int m_nFillColorByLayer = 0;

 protected:
  void OnBorderColourMode() { BorderColourRule(); }
  void OnTextColourMode() { TextColourRule(); }
  void OnChanged() { SetModified(); }
  DECLARE_MESSAGE_MAP()
};
