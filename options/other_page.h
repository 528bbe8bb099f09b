// COtherPage: the fourth page of the options sheet, "Other". The table's rotation, the folder and
// link style of exported pictures, the descender offset of texts, the print-area, range-name and
// workbook-embedding switches, and the paragraph line spacing.
#pragma once

#include "options/option_file.h"
#include "options/option_page.h"

class COtherPage : public COptionPage {
 public:
  COtherPage();

  void LoadFromRegistry();
  void SaveToRegistry();
  // The descender edits enabled exactly when descenders are offset; the line spacing edit
  // exactly when Paragraph is on. Neither marks the page modified.
  void DescenderRule();
  void ParagraphRule();
  // Set by the Object & Font Map page (on unless the table is an AutoCAD table); takes effect at
  // the page's next initialisation.
  void SetInsertionPointSwitch(bool on) { m_bInsertionPointSwitch = on ? 1 : 0; }

  OtherBlock GetFileBlock();
  void SetFileBlock(const OtherBlock& block);

  BOOL OnInitDialog() override;
  // The pictures folder is a valid path; a relative one is made below the drawing's folder.
  bool CheckValues() override;
  BOOL OnApply() override;
  void DoDataExchange(CDataExchange* pDX) override;

  double m_dRotation = 0.0;
  CString m_strPicturesFolder;
  CComboBox m_cbLinkPathType;
  CComboBox m_cbInsertionPoint;
  int m_bOffsetDescenders = 0;
  int m_bOnlyPrintArea = 0;
  int m_bUseRangeName = 0;
  int m_bEmbedWorkbook = 0;
  CString m_strDescenderChars = u"gjqpy";
  double m_dDescenderPoints = 0.0;
  CString m_strLineSpacing = u"-1.16";
  int m_bParagraph = 0;
  int m_bInsertionPointSwitch = 1;

 protected:
  void OnBrowseFolder();
  void OnDescenders() { DescenderRule(); }
  void OnParagraph() { ParagraphRule(); }
  void OnChanged() { SetModified(); }
  DECLARE_MESSAGE_MAP()
};
