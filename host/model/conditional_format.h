// Conditional formatting rules of a worksheet, held as Excel's FormatCondition objects report
// them: Type (XlFormatConditionType), Operator, Formula1/Formula2 with their leading "=",
// Priority, StopIfTrue, AppliesTo, and the differential format that a met rule applies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/model/cell_ref.h"
#include "host/model/color.h"

namespace qg::model {

// A threshold of a colour scale, data bar or icon set (the package's cfvo).
struct CfValue {
  std::string type;       // "min", "max", "num", "percent", "percentile", "formula"
  std::u16string value;   // the number or formula text, as the file stores it
  bool greaterOrEqual = true;
};

struct ConditionalRule {
  int32_t type = 0;           // XlFormatConditionType (xlc::xlCellValue, ...)
  std::string ruleType;       // the package's cfRule type, e.g. "containsText", "top10"
  int32_t op = 0;             // XlFormatConditionOperator for cell-value rules, else 0
  // Formula1, Formula2, ...: formula texts with a leading "=" as FormatCondition.Formula1
  // shows them. For text, blank, error and time-period rules this is the formula Excel itself
  // generated when it saved the rule (e.g. "=NOT(ISERROR(SEARCH(\"a\",A1)))").
  std::vector<std::u16string> formulas;
  int32_t priority = 0;       // 1 is evaluated first
  bool stopIfTrue = false;
  int32_t dxf = -1;           // index into Styles::dxfs; -1 when the rule sets no format
  std::vector<RangeRef> appliesTo;  // the rule's sqref, in the file's order

  // Type-specific details, set where they apply.
  std::u16string text;          // xlTextString: the text searched for
  int32_t textOperator = 0;     // xlTextString: xlContains, xlDoesNotContain, ...
  int32_t timePeriod = 0;       // xlTimePeriod: XlTimePeriods
  int32_t rank = 0;             // xlTop10: the number (or percentage) of items
  bool percent = false;         // xlTop10
  bool bottom = false;          // xlTop10: bottom instead of top
  bool aboveAverage = true;     // xlAboveAverageCondition
  bool equalAverage = false;    // xlAboveAverageCondition
  int32_t stdDev = 0;           // xlAboveAverageCondition
  int32_t dupeUnique = 0;       // xlUniqueValues: xlUnique or xlDuplicate
  std::vector<CfValue> thresholds;  // colour scale, data bar, icon set
  std::vector<Rgb> colors;          // colour scale colours; data bar colour
  std::string iconSet;              // icon set name, e.g. "3TrafficLights1"
  bool reverseIcons = false;
  bool showValue = true;

  // The absolute address list of AppliesTo, areas joined by ",", e.g. "$A$1:$B$5,$D$1".
  std::string AppliesToAddress() const { return FormatRangeList(appliesTo, true, ","); }
  bool AppliesTo(int32_t row, int32_t col) const {
    for (const auto& r : appliesTo)
      if (r.contains(row, col)) return true;
    return false;
  }
};

}  // namespace qg::model
