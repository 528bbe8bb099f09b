// ConfirmProjectWiseDocument: before Finish or Range Import imports a workbook managed on a
// ProjectWise datasource, the user chooses what happens to the server copy, and the connector
// (a sibling COM add-in, addin/excel/projectwise.h) is told the path the imported table is to
// refer to.
#pragma once

#include "addin/excel/excel.h"

// IDYES (6) when the import may go on, IDNO (7) when it must not. IDYES at once when the
// connector is not installed (its class key is missing), when Excel has no workbook open, when
// the connector add-in is not loaded, and after any error inside the check: a connector that
// cannot be used lets the import go on as for a workbook that is not managed.
int ConfirmProjectWiseDocument(excel::_Application* application);
