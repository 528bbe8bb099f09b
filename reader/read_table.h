// ReadTable: one rectangular area of the active worksheet, sent to the companion as a table:
// WM_TABLE_SIZE (rows, columns), then one CellRecord per cell, rows first to last and within a
// row columns first to last. Hidden cells (zero width or height) are sent too, with only their
// sizes. Failures of Excel calls are not caught here: they end the import in the driver.
#pragma once

#include "addin/excel/excel.h"
#include "platform/mfc/cstring.h"

class IImportContext;
class IImportProgress;

// row/column receive the 1-based cell being read (row count + 1 and column count + 1 on
// return); left/top/width/height receive the area's extent in points. Does nothing when
// progress is null.
void ReadTable(IImportContext* context, excel::Range* area, excel::_Workbook* workbook, excel::_Worksheet* sheet,
               LONG* row, LONG* column, const CString& areaAddress, const CString& sheetName, double* left,
               double* top, double* width, double* height, IImportProgress* progress);
