/*
 * Gives the option pages access to their sheet and its section; without an options sheet the
 * function state counts as 0.
 */
#include "options/option_page.h"

#include "options/options_sheet.h"
#include "options/registry.h"

COptionsSheet* COptionPage::OptionsSheet() const { return dynamic_cast<COptionsSheet*>(GetSheet()); }

int COptionPage::FuncState() const {
  const COptionsSheet* sheet = OptionsSheet();
  return sheet ? sheet->GetFuncState() : 0;
}

CString COptionPage::ActiveSection() const { return CRegistry::GetSheetSection(FuncState()); }

void COptionPage::StoreActivePageIndex() const {
  if (const CPropertySheet* sheet = GetSheet())
    CRegistry::WriteProfileInt(kGlobalSection, u"ActivePageIndex", sheet->GetActiveIndex());
}

// TRUE makes the exchange run from the control to the member; with FALSE the old member value
// would overwrite the user's choice.
void COptionPage::TakeRadio(int firstId, int& value) {
  CDataExchange dx(this, TRUE);
  DDX_Radio(&dx, firstId, value);
}

void COptionPage::TakeCheck(int id, int& value) {
  CDataExchange dx(this, TRUE);
  DDX_Check(&dx, id, value);
}
