// ReadShapes: the drawing objects of the worksheet, filtered, classified and sent to the
// companion as shape records after the table they belong to.
#pragma once

#include "addin/excel/excel.h"
#include "platform/mfc/cstring.h"

class CXQGAddin;

// Returns 0, or VBA_E_IGNORE's 32-bit value when Excel refused calls while shapes were read.
LONG ReadShapes(CXQGAddin* addin, excel::_Worksheet* sheet, LONG* nShape, int funcState, int importObj, double left,
                double top, BOOL selectedRange, double width, double height, const CString& workbookPath,
                const CString& workbookName);
