// Which conditional formats of a cell are met, and what they change in how the cell shows, as
// Excel 2007 and later apply them: the rules that cover the cell are taken in priority order;
// for each property the first met rule that sets it decides; a met rule that stops the
// look-up (StopIfTrue) hides the rules after it. A rule's formulas are relative to the top-left
// corner of its areas and are moved to the cell before they are evaluated.
//
// Cell-value rules compare the cell's value with their formulas; expression rules, and the
// text, blank, error and time-period rules that Excel writes as formulas, are met when their
// formula gives TRUE or a number other than 0. Top and bottom N, above and below the average and
// duplicate and unique values judge the cell against the values of the rule's whole range
// (base/condition_rules.h), kept while the model is fixed. Colour scales, data bars and icon sets
// set no font or number format and are not looked at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/excel/internal/core.h"

namespace qg::host {

// What the met conditions of one cell change.
struct ConditionLook {
  const std::u16string* numberFormat = nullptr;  // the number format that shows the value
  model::DxfFont font;                           // the font properties they set
};

// Which properties the caller wants: rules that set none of them (and do not stop the look-up)
// are not evaluated.
enum ConditionWants : uint8_t { kWantNumberFormat = 1, kWantFont = 2 };

// Whether a rule of the sheet that sets a number format covers the cell (Excel 2007 and later).
bool ConditionsMayFormat(HostCore& core, const SheetRef& sheet, int32_t row, int32_t col);

// The look of the met conditions of the cell at (row, col); empty before Excel 2007.
ConditionLook MetConditionLook(HostCore& core, const SheetRef& sheet, int32_t row, int32_t col, uint8_t wants);

// `formula` with its relative references moved by `rows` and `columns` ("=A1>$B1" moved by one
// row and two columns is "=C2>$B2"); a reference moved off the sheet becomes #REF!. Text
// constants, quoted sheet names, function names and bracketed parts stay as they are.
std::u16string MoveRelativeReferences(std::u16string_view formula, int32_t rows, int32_t columns);

}  // namespace qg::host
