// The per-cell readers: each fills its fields of the cell record from one Excel object and
// drops its own errors (except where noted), leaving the fields it had written.
#pragma once

#include <cstddef>
#include <string_view>

#include "addin/excel/excel.h"
#include "link/cell_record.h"

class IImportContext;
class CConditionRanges;

// Copies source into destination (units long, terminator included) with every backslash, "{"
// and "}" preceded by a backslash, as MTEXT content needs; every other unit, line breaks
// included, is copied unchanged, up to a NUL in source. An escaped text that does not fit is cut
// before the first unit (or escape pair, or surrogate pair) that would reach the terminator's
// place. Returns the number of units written; the rest of the field is left as it was (zero in a
// cleared record).
std::size_t EscapeCellText(std::u16string_view source, WCHAR* destination, std::size_t units) noexcept;
template <std::size_t N>
std::size_t EscapeCellText(std::u16string_view source, WCHAR (&destination)[N]) noexcept {
  return EscapeCellText(source, destination, N);
}

// True for the units that EscapeCellText doubles: backslash, "{" and "}".
constexpr bool IsEscapedUnit(WCHAR unit) noexcept { return unit == u'\\' || unit == u'{' || unit == u'}'; }

// The cell's displayed text (escaped for MTEXT) into szText and, with formulaFlag, its formula
// into szFormula. Gives the VARIANT type of the cell's value and the length of the text before
// escaping (also when the text is too long to carry). An error reading the text or the value is
// not caught; one reading the formula is dropped.
void ReadCellText(IImportContext* context, CellRecord& record, excel::Range* cell, LONG formulaFlag,
                  VARTYPE* valueType, int* textLength);

// Orientation, indent, wrap and the alignments; general alignment resolved from the value type.
void ReadCellAlignment(CellRecord& record, excel::Range* cell, int textLength, VARTYPE valueType);

// Bold, italic, underline, strike-through and colour; with cellFont also size, name and the
// font runs of a cell whose font changes inside its text, and with Excel 2010 and later the
// colour the cell shows (Range.DisplayFormat: the colour of its number format's section) where
// no condition of the cell sets that colour.
void ReadCellFont(IImportContext* context, CellRecord& record, excel::Font* font, excel::Range* cell, BOOL cellFont);

// The fill colour, index, pattern and pattern colour. Excel 2007 (version 12) and later report
// the fill colour and the pattern colour themselves; older versions give them through the
// workbook's palette.
void ReadCellFill(IImportContext* context, CellRecord& record, excel::Interior* interior, excel::_Workbook* workbook);
// The same for a given Excel major version (the context's GetExcelVersion).
void ReadCellFill(LONG excelVersion, CellRecord& record, excel::Interior* interior, excel::_Workbook* workbook);

// The four edges (and the diagonals unless fromCondition); with gridlines, edges without a line
// become thin continuous black lines.
void ReadCellBorders(IImportContext* context, CellRecord& record, excel::Borders* borders, BOOL fromCondition,
                     BOOL gridlines);

// The formats of the cell's met conditional formats, written over the record, in Excel's
// precedence: conditions are looked at from the first (the highest priority) up to the first met
// one that stops the look-up (StopIfTrue), and for every field the first met condition that sets
// it decides. The pattern colour is the exact colour from Excel 2007 on, as for a cell's own fill.
//
// From Excel 2007 on, the kinds that judge a cell by its range, its date or its value's kind are
// met as Excel meets them: top and bottom N and N percent, above and below the average (and
// standard deviations), duplicate and unique values (condition_ranges.h), time periods against
// today's date, no blanks, errors and no errors (the formulas Excel writes for them, evaluated by
// the application); a colour scale fills every cell holding a number with its colour on the
// scale. Data bars and icon sets draw pictures, no cell format: they change nothing.
// ranges keeps the applies-to ranges' values for the import (ReadTable holds one per area); null
// reads them for this cell alone.
// Errors of every kind, COM errors and any other exception, are dropped, except the COM error
// VBA_E_IGNORE, which is raised again.
void ApplyConditionalFormats(IImportContext* context, CellRecord& record, excel::Range* cell,
                             excel::_Workbook* workbook, excel::_Worksheet* sheet, CConditionRanges* ranges = nullptr);
// The same for a given Excel major version, with the application that evaluates cell-value
// conditions (the context's GetExcelVersion and GetApplication).
void ApplyConditionalFormats(LONG excelVersion, excel::_Application* app, CellRecord& record, excel::Range* cell,
                             excel::_Workbook* workbook, excel::_Worksheet* sheet, CConditionRanges* ranges = nullptr);
