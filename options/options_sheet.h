// COptionsSheet: the modal options sheet of the Options command, its four pages, the page it
// opens on (`ActivePageIndex`), the Template button whose menu saves every option to an option
// file or loads one (option_file.h), and Help.
//
// The pages read and write the option store themselves (OK and Apply); the sheet only
// sequences them. A loaded file reaches the store only when the user then confirms with OK or
// Apply. Loading is whole or nothing: the file is read and checked completely before any page
// changes.
#pragma once

#include "options/layer_color_page.h"
#include "options/object_page.h"
#include "options/other_page.h"
#include "options/scale_page.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/propsheet.h"

class COptionsSheet : public CPropertySheet {
 public:
  explicit COptionsSheet(LPCWSTR caption);

  // The companion function state that the Options command read (`FuncState`); the pages take
  // their section from it.
  void SetFuncState(int funcState) { m_nFuncState = funcState; }
  int GetFuncState() const { return m_nFuncState; }

  // Saves every option of the four pages to path (the Template menu's Save to file, after its
  // chooser). False when a page refused its values (its message was shown) or the file could not
  // be written (the message is shown); nothing is written then.
  bool SaveOptionFile(const CString& path);
  // Loads an option file into the four pages (the Template menu's Load from file, after its
  // chooser). False with the message shown when the file is refused: no page changes.
  bool LoadOptionFile(const CString& path);
  // Confirms the sheet as OK does (every page that exists applies); false when a page refused.
  bool Apply() { return ApplyPages() != FALSE; }
  // The same, all or nothing: every page that exists is asked first, and nothing is stored
  // unless all accept (the first that refuses becomes the active page, its message shown).
  bool ApplyWhole();

  CLayerColorPage m_layerColorPage;
  CScalePage m_scalePage;
  CObjectPage m_objectPage;
  COtherPage m_otherPage;

 protected:
  BOOL OnInitDialog() override;
  void OnTemplate();
  void OnLoadFromFile();
  void OnSaveToFile();
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  // Activates every page in turn and comes back, so that all exist with their values taken
  // from their controls. False when a page refused to be left.
  bool VisitAllPages();

  int m_nFuncState = 0;
  CButton m_templateButton;
};

// The Options command's sheet: builds it with the caption the store asks for ("Options", or
// "Current Quillgrid Options" while the current options are edited), gives it funcState and runs
// it modally through the UI driver. Returns the modal result (IDOK, IDCANCEL).
INT_PTR RunOptionsSheet(int funcState);
