// Rewriting a format condition's formula for one cell.
//
// With Excel 2007 and later a condition's formula is relative to the top-left cell of the
// condition's applies-to areas: "greater than =B5" on C5:C9 compares every cell with the cell in
// column B of its own row. MakeAbsoluteFormula turns every relative or mixed reference into the
// absolute reference it denotes for the cell at hand, so that the formula can be evaluated on its
// own. A1 text only; columns of one or two letters. Text constants ("B5") and quoted sheet names
// ('Q1 B5'!C5) are copied as they stand: nothing inside quotes is a reference.
#pragma once

#include "platform/mfc/cstring.h"

class IImportContext;

// The formula with its relative references made absolute for the cell (its absolute address,
// e.g. "$C$7"), counted from the top-left cell of the applies-to areas (absolute A1 areas joined
// by ","; may be empty). Unchanged before Excel 2007 (version 12), for a cell address that cannot
// be read, for a formula of 1024 units or more, and when the rewritten formula would not fit in
// 1023 units. A reference that would land above row 1 or left of column 1 becomes the cell's own
// address, after the message "Failed to get the absolute address: %d, %d.".
CString MakeAbsoluteFormula(IImportContext* context, const CString& formula, const CString& cellAddress,
                            const CString& appliesTo);
// The same for a given Excel major version (the context's GetExcelVersion).
CString MakeAbsoluteFormula(LONG excelVersion, const CString& formula, const CString& cellAddress,
                            const CString& appliesTo);

// The replacement for one reference token (2 to 12 units): unchanged when it is no cell
// reference (SUM, TRUE, AAA1) or already absolute in both parts; otherwise the absolute address
// of the cell it denotes for the cell (cellRow, cellColumn) when the formula was written for the
// base cell (baseRow, baseColumn). Letters count as capitals (their code minus 64).
CString MakeAbsoluteReference(const CString& token, LONG cellRow, LONG cellColumn, LONG baseRow, LONG baseColumn);

// "$C$5", "$AB$12". Columns beyond ZZ get as many letters as they need ("$AAA$1"). Row or column
// below 1: the message "The row index and column index should be a positive number." and "".
CString FormatAbsoluteAddress(LONG row, LONG column);

// Reads the absolute address at the first "$" of text ("$C$5", "$AB$12"): true with its row and
// column; false for a text without "$", a "$" not followed by an ASCII letter, or a letter
// followed by neither "$" nor a second letter. A missing row number reads as 0.
bool ParseAbsoluteCell(const CString& text, LONG* row, LONG* column);

// The first cell of an absolute range ("$C$5:$C$9" gives row 5, column 3), read as
// ParseAbsoluteCell reads it.
bool ParseRangeStart(const CString& text, LONG* row, LONG* column);
