// COptionPage: what the four pages of the options sheet share — the way to their sheet, the
// section they edit, and the remembered page index that each page's OK stores.
#pragma once

#include "platform/mfc/propsheet.h"

class COptionsSheet;

class COptionPage : public CPropertyPage {
 public:
  using CPropertyPage::CPropertyPage;

  // Whether the values the page holds (its controls taken) can be stored; when not, the page's
  // own message has been shown. OK and Apply store nothing of a page that says no.
  virtual bool CheckValues() { return true; }

 protected:
  // The sheet this page belongs to (null before it is added to one).
  COptionsSheet* OptionsSheet() const;
  // The sheet's companion function state (0 without a sheet).
  int FuncState() const;
  // The section the sheet edits: current options only when FuncState is 1 and UseGlobalOption
  // is 0 (read afresh each time), else the global section.
  CString ActiveSection() const;
  // Stores the sheet's active page as `ActivePageIndex` in the global section.
  void StoreActivePageIndex() const;
  // Takes one control's value into its member (a radio group or a check box), as the rules of
  // the pages do, without validating the other fields of the page.
  void TakeRadio(int firstId, int& value);
  void TakeCheck(int id, int& value);
};
