// RunImport: one import from the choice of range to the completion signal. CXQGAddin::RunImport
// runs it with the add-in's module current.
#pragma once

#include "link/import_context.h"

class CLogFile;
class CSignalDialog;

// Runs one import (whole sheet, or the selection when bSelectedRange) on the add-in that context
// is the readers' view of: log is opened afresh for it, and link (the add-in's link window, or
// null) signals the companion when it is done. 0 when it ran to its end; otherwise the failing
// step number, or VBA_E_IGNORE when Excel refused calls.
LONG RunImport(IImportContext* context, CLogFile& log, CSignalDialog* const& link, BOOL bSelectedRange);
