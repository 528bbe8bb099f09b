// Placeholders for the per-cell readers that fill texts, fonts, fills, borders and conditional
// formats: until they exist, a record carries the grid fields only.
#include "reader/cell_readers.h"

void ReadCellText(CXQGAddin*, CellRecord&, excel::Range*, LONG, VARTYPE* valueType, int* textLength) {
  *valueType = VT_EMPTY;
  *textLength = 0;
}
void ReadCellAlignment(CellRecord&, excel::Range*, int, VARTYPE) {}
void ReadCellFont(CXQGAddin*, CellRecord&, excel::Font*, excel::Range*, BOOL) {}
void ReadCellFill(CXQGAddin*, CellRecord&, excel::Interior*, excel::_Workbook*) {}
void ReadCellBorders(CXQGAddin*, CellRecord&, excel::Borders*, BOOL, BOOL) {}
void ApplyConditionalFormats(CXQGAddin*, CellRecord&, excel::Range*, excel::_Workbook*, excel::_Worksheet*) {}
