// The per-cell readers: each fills its fields of the cell record from one Excel object and
// drops its own errors (except where noted), leaving the fields it had written.
#pragma once

#include "addin/excel/excel.h"
#include "link/cell_record.h"

class CXQGAddin;

// The cell's displayed text (escaped for MTEXT) into szText and, with formulaFlag, its formula
// into szFormula. Gives the VARIANT type of the cell's value and the length of the text.
void ReadCellText(CXQGAddin* addin, CellRecord& record, excel::Range* cell, LONG formulaFlag, VARTYPE* valueType,
                  int* textLength);

// Orientation, indent, wrap and the alignments; general alignment resolved from the value type.
void ReadCellAlignment(CellRecord& record, excel::Range* cell, int textLength, VARTYPE valueType);

// Bold, italic, underline, strike-through and colour; with cellFont also size, name and the
// font runs of a cell whose font changes inside its text.
void ReadCellFont(CXQGAddin* addin, CellRecord& record, excel::Font* font, excel::Range* cell, BOOL cellFont);

// The fill colour, index, pattern and pattern colour.
void ReadCellFill(CXQGAddin* addin, CellRecord& record, excel::Interior* interior, excel::_Workbook* workbook);

// The four edges (and the diagonals unless fromCondition); with gridlines, edges without a line
// become thin continuous black lines.
void ReadCellBorders(CXQGAddin* addin, CellRecord& record, excel::Borders* borders, BOOL fromCondition,
                     BOOL gridlines);

// The formats of the cell's met conditional formats, written over the record. Errors are
// dropped except VBA_E_IGNORE, which is raised again.
void ApplyConditionalFormats(CXQGAddin* addin, CellRecord& record, excel::Range* cell, excel::_Workbook* workbook,
                             excel::_Worksheet* sheet);
