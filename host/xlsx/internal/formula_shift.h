// Shared formulas: the package stores the formula once, in its first cell, and every other cell
// of the range must get its own text with the relative references moved by the cell's offset,
// as Range.Formula shows them.
#pragma once

#include <string>
#include <string_view>

namespace qg::xlsx::detail {

// The formula with every relative A1 reference (cells, whole columns "A:C", whole rows "1:3")
// moved by dRow rows and dCol columns. Absolute parts ($A, $1) stay; string literals, quoted
// sheet names, structured references and function names are left alone. A reference moved off
// the sheet becomes #REF!, as Excel shows it.
std::u16string ShiftFormula(std::u16string_view formula, int dRow, int dCol);

}  // namespace qg::xlsx::detail
