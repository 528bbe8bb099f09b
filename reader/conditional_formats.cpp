// Conditional formats: which of a cell's format conditions hold now, evaluated by Excel, and the
// formats of those that do, laid over the cell's record.
#include "reader/conditional_formats.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "link/import_context.h"
#include "reader/cell_readers.h"
#include "reader/condition_item.h"
#include "reader/condition_ranges.h"
#include "reader/variant_value.h"
#include "reader/formula_rewrite.h"
#include "util/uti_func.h"

namespace {

constexpr LONG kExcel2007 = 12;
// An applies-to address longer than this may have been cut by Excel: it is checked against
// the areas.
constexpr int kLongAppliesTo = 240;

// Drops an error, except that Excel refusing calls ends the whole import.
void DropUnlessRefused(const _com_error& e) {
  if (e.Error() == VBA_E_IGNORE) throw;
}

CString AbsoluteAddress(excel::Range* range) {
  return CString(range->GetAddress(_variant_t(true), _variant_t(true), excel::xlA1).str());
}

// The absolute A1 address of the condition's applies-to range, areas joined by ",". Excel cuts
// a long multi-area address; such a text is rebuilt from the areas one by one. An error while
// rebuilding leaves the text as far as it was built.
CString AppliesToText(excel::Range* range) {
  if (!range) return CString();
  CString text = AbsoluteAddress(range);
  if (text.GetLength() <= kLongAppliesTo) return text;
  try {
    const auto commas = std::count(text.view().begin(), text.view().end(), u',');
    CComPtr<excel::Areas> areas = range->GetAreas();
    const LONG count = areas->GetCount();
    if (commas + 1 != count) {
      text.Empty();
      for (LONG k = 1; k <= count; ++k) {
        const CString area = AbsoluteAddress(areas->GetItem(k));
        if (k > 1) text += u',';
        text += area;
      }
    }
  } catch (const _com_error& e) {
    DropUnlessRefused(e);
  } catch (...) {
    // Whatever else fails is dropped the same way.
  }
  return text;
}

// A cell-value condition: the operator's expression over the cell and the condition's formulas,
// evaluated by the application.
bool IsCellValueConditionMet(LONG excelVersion, excel::_Application* app, excel::FormatCondition* condition,
                             const CString& cellAddress, const CString& appliesTo) {
  if (!condition) _com_issue_error(E_NOINTERFACE);
  const LONG op = condition->GetOperator();
  CString f1;
  CString f2;
  if (OperatorUsesFormula1(op))
    f1 = MakeAbsoluteFormula(excelVersion, PrepareCellValueFormula(CString(condition->GetFormula1().str())),
                             cellAddress, appliesTo);
  if (OperatorUsesFormula2(op))
    f2 = MakeAbsoluteFormula(excelVersion, PrepareCellValueFormula(CString(condition->GetFormula2().str())),
                             cellAddress, appliesTo);
  const CString expression = BuildCellValueExpression(op, f1, f2, cellAddress);
  if (expression.IsEmpty()) return false;
  if (!app) _com_issue_error(E_POINTER);
  return IsCellValueResultMet(app->DoEvaluate(_variant_t(expression.view())));
}

// An expression condition: its first formula, as it stands, evaluated by the worksheet.
bool IsExpressionConditionMet(LONG excelVersion, excel::FormatCondition* condition, excel::Range* cell,
                              excel::_Worksheet* sheet, const CString& cellAddress, const CString& appliesTo,
                              bool& activated) {
  if (!condition) _com_issue_error(E_NOINTERFACE);
  // Formulas that refer to the active cell need the cell active; once per cell is enough.
  if (!activated) {
    cell->DoActivate();
    activated = true;
  }
  const CString formula =
      MakeAbsoluteFormula(excelVersion, CString(condition->GetFormula1().str()), cellAddress, appliesTo);
  if (!sheet) _com_issue_error(E_POINTER);
  return IsExpressionResultMet(sheet->DoEvaluate(_variant_t(formula.view())));
}

// What the conditions of one cell share while they are looked at.
struct CCellConditions {
  LONG excelVersion;
  excel::_Application* app;
  excel::Range* cell;
  excel::_Worksheet* sheet;
  CConditionRanges& ranges;
  const CString& cellAddress;
  // The cell's Value, read at the first condition that needs it.
  std::optional<_variant_t> value;

  const _variant_t& Value() {
    if (!value) value = cell->GetValue();
    return *value;
  }
  // Evaluates an expression with the application: met when it gives TRUE; an empty one never is.
  bool Evaluate(const CString& expression) {
    if (expression.IsEmpty()) return false;
    if (!app) _com_issue_error(E_POINTER);
    return IsCellValueResultMet(app->DoEvaluate(_variant_t(expression.view())));
  }
};

// Top or bottom N (or N percent) of the applies-to range's numbers.
bool IsTop10ConditionMet(CCellConditions& c, excel::Top10* top, excel::Range* appliesTo, const CString& address) {
  const std::optional<double> v = ConditionNumber(c.Value());
  if (!v) return false;
  return qg::base::IsTop10Met(c.ranges.Of(appliesTo, address, c.sheet).numbers, *v, top->GetRank(),
                              top->GetPercent() != VARIANT_FALSE, top->GetTopBottom() == excel::xlTop10Bottom);
}

// Above or below the average of the applies-to range's numbers, or beyond standard deviations.
bool IsAboveAverageConditionMet(CCellConditions& c, excel::AboveAverage* average, excel::Range* appliesTo,
                                const CString& address) {
  const std::optional<double> v = ConditionNumber(c.Value());
  if (!v) return false;
  return qg::base::IsAboveAverageMet(c.ranges.Of(appliesTo, address, c.sheet).numbers, *v, average->GetAboveBelow(),
                                     average->GetNumStdDev());
}

// A value that occurs more than once (duplicate) or once (unique) in the applies-to range.
bool IsUniqueValuesConditionMet(CCellConditions& c, excel::UniqueValues* unique, excel::Range* appliesTo,
                                const CString& address) {
  const std::u16string key = DuplicateKey(c.Value());
  if (key.empty()) return false;
  const CRangeValues& values = c.ranges.Of(appliesTo, address, c.sheet);
  const auto it = values.counts.find(key);
  const int count = it == values.counts.end() ? 0 : it->second;
  return unique->GetDupeUnique() == excel::xlDuplicate ? count > 1 : count == 1;
}

// A threshold's value as a number: a number as it stands, a formula (text) evaluated by the
// application. Excel allows no relative references in a colour scale's formulas.
double ThresholdNumber(CCellConditions& c, const _variant_t& value) {
  if (value.vt != VT_BSTR) return VariantToDouble(value);
  if (!c.app) _com_issue_error(E_POINTER);
  const _variant_t result = c.app->DoEvaluate(_variant_t(PrepareCellValueFormula(CString(value.bstrVal)).view()));
  const std::optional<double> n = ConditionNumber(result);
  if (!n) _com_issue_error(DISP_E_TYPEMISMATCH);
  return *n;
}

// The colour a colour scale gives the cell, or nothing for a cell without a number.
std::optional<DWORD> ColorScaleFill(CCellConditions& c, excel::ColorScale* scale, excel::Range* appliesTo,
                                    const CString& address) {
  const std::optional<double> v = ConditionNumber(c.Value());
  if (!v) return std::nullopt;
  const std::vector<double>& numbers = c.ranges.Of(appliesTo, address, c.sheet).numbers.ascending;
  if (numbers.empty()) return std::nullopt;
  const double lowest = numbers.front(), highest = numbers.back();
  CComPtr<excel::ColorScaleCriteria> criteria = scale->GetColorScaleCriteria();
  const LONG count = criteria->GetCount();
  std::vector<qg::base::ScalePoint> points;
  for (LONG i = 1; i <= count; ++i) {
    CComPtr<excel::ColorScaleCriterion> criterion = criteria->GetItem(_variant_t(i));
    const DWORD color = static_cast<DWORD>(VariantToLong(criterion->GetFormatColor()->GetColor()));
    double at = 0;
    switch (criterion->GetType()) {
      case excel::xlConditionValueLowestValue:
      case excel::xlConditionValueAutomaticMin: at = lowest; break;
      case excel::xlConditionValueHighestValue:
      case excel::xlConditionValueAutomaticMax: at = highest; break;
      case excel::xlConditionValueNumber:
      case excel::xlConditionValueFormula: at = ThresholdNumber(c, criterion->GetValue()); break;
      case excel::xlConditionValuePercent:
        at = lowest + ThresholdNumber(c, criterion->GetValue()) / 100.0 * (highest - lowest);
        break;
      case excel::xlConditionValuePercentile:
        at = qg::base::PercentileInclusive(numbers, ThresholdNumber(c, criterion->GetValue()) / 100.0);
        break;
      default: return std::nullopt;
    }
    points.push_back({at, color});
  }
  if (points.size() < 2) return std::nullopt;
  return qg::base::ColorScaleColor(points, *v);
}

// A met condition, with the colour a colour scale gives the cell.
struct CMetCondition {
  CConditionItem item;
  std::optional<DWORD> scaleColor;
};

}  // namespace

CString BuildTimePeriodExpression(LONG dateOperator, const CString& cell) {
  // The formulas Excel writes for each period, over the day of the cell's value.
  const char16_t* form = nullptr;
  switch (dateOperator) {
    case excel::xlToday: form = u"FLOOR(%1,1)=TODAY()"; break;
    case excel::xlYesterday: form = u"FLOOR(%1,1)=TODAY()-1"; break;
    case excel::xlTomorrow: form = u"FLOOR(%1,1)=TODAY()+1"; break;
    case excel::xlLast7Days: form = u"AND(TODAY()-FLOOR(%1,1)<=6,FLOOR(%1,1)<=TODAY())"; break;
    case excel::xlThisWeek:
      form = u"AND(TODAY()-ROUNDDOWN(%1,0)<=WEEKDAY(TODAY())-1,ROUNDDOWN(%1,0)-TODAY()<=7-WEEKDAY(TODAY()))";
      break;
    case excel::xlLastWeek:
      form = u"AND(TODAY()-ROUNDDOWN(%1,0)>=(WEEKDAY(TODAY())),TODAY()-ROUNDDOWN(%1,0)<(WEEKDAY(TODAY())+7))";
      break;
    case excel::xlNextWeek:
      form = u"AND(ROUNDDOWN(%1,0)-TODAY()>(7-WEEKDAY(TODAY())),ROUNDDOWN(%1,0)-TODAY()<(15-WEEKDAY(TODAY())))";
      break;
    case excel::xlThisMonth: form = u"AND(MONTH(%1)=MONTH(TODAY()),YEAR(%1)=YEAR(TODAY()))"; break;
    case excel::xlLastMonth:
      form = u"AND(MONTH(%1)=MONTH(EDATE(TODAY(),0-1)),YEAR(%1)=YEAR(EDATE(TODAY(),0-1)))";
      break;
    case excel::xlNextMonth:
      form = u"AND(MONTH(%1)=MONTH(EDATE(TODAY(),0+1)),YEAR(%1)=YEAR(EDATE(TODAY(),0+1)))";
      break;
    default: return CString();
  }
  CString e(form);
  e.Replace(u"%1", cell);
  return e;
}

CString BuildBlanksErrorsExpression(LONG type, const CString& cell) {
  const char16_t* form = nullptr;
  switch (type) {
    case excel::xlBlanksCondition: form = u"LEN(TRIM(%1))=0"; break;
    case excel::xlNoBlanksCondition: form = u"LEN(TRIM(%1))>0"; break;
    case excel::xlErrorsCondition: form = u"ISERROR(%1)"; break;
    case excel::xlNoErrorsCondition: form = u"NOT(ISERROR(%1))"; break;
    default: return CString();
  }
  CString e(form);
  e.Replace(u"%1", cell);
  return e;
}

CString PrepareCellValueFormula(const CString& formula) {
  CString f(formula);
  f.TrimLeft();
  f.TrimLeft(u'=');
  return f;
}

bool OperatorUsesFormula1(LONG op) { return op >= excel::xlBetween && op <= excel::xlLessEqual; }
bool OperatorUsesFormula2(LONG op) { return op == excel::xlBetween || op == excel::xlNotBetween; }

CString BuildCellValueExpression(LONG op, const CString& f1, const CString& f2, const CString& cell) {
  CString e;
  switch (op) {
    // Excel meets "between 10 and 5" as "between 5 and 10": either bound may be the lower.
    case excel::xlBetween:
      e.Format(u"OR(AND(%s<=%s, %s<=%s), AND(%s<=%s, %s<=%s))", f1, cell, cell, f2, f2, cell, cell, f1);
      break;
    case excel::xlNotBetween:
      e.Format(u"AND(OR(%s<%s, %s<%s), OR(%s<%s, %s<%s))", cell, f1, f2, cell, cell, f2, f1, cell);
      break;
    case excel::xlEqual: e.Format(u"%s=%s", cell, f1); break;
    case excel::xlNotEqual: e.Format(u"%s<>%s", cell, f1); break;
    case excel::xlGreater: e.Format(u"%s>%s", cell, f1); break;
    case excel::xlLess: e.Format(u"%s<%s", cell, f1); break;
    case excel::xlGreaterEqual: e.Format(u"%s>=%s", cell, f1); break;
    case excel::xlLessEqual: e.Format(u"%s<=%s", cell, f1); break;
    default: break;
  }
  return e;
}

bool IsCellValueResultMet(const VARIANT& result) { return result.vt == VT_BOOL && result.boolVal != 0; }

bool IsExpressionResultMet(const VARIANT& result) {
  switch (result.vt) {
    case VT_BOOL: return result.boolVal != 0;
    case VT_I4: return result.lVal != 0;
    case VT_I8: return result.llVal != 0;
    case VT_R4: return !CUtiFunc::IsEqual(static_cast<double>(result.fltVal), 0.0);
    case VT_R8: return !CUtiFunc::IsEqual(result.dblVal, 0.0);
    case VT_ARRAY | VT_VARIANT: {
      SAFEARRAY* array = result.parray;
      if (!array || SafeArrayGetDim(array) != 1) return false;
      LONG lower = 0;
      LONG upper = -1;
      if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return false;
      if (lower < 0 || upper < lower) return false;
      VARIANT first;
      VariantInit(&first);
      if (FAILED(SafeArrayGetElement(array, &lower, &first))) return false;
      const bool met = first.vt == VT_BOOL && first.boolVal != 0;
      VariantClear(&first);
      return met;
    }
    default: return false;
  }
}

void ApplyConditionalFormats(IImportContext* context, CellRecord& record, excel::Range* cell,
                             excel::_Workbook* workbook, excel::_Worksheet* sheet, CConditionRanges* ranges) {
  ApplyConditionalFormats(context->GetExcelVersion(), context->GetApplication(), record, cell, workbook, sheet,
                          ranges);
}

void ApplyConditionalFormats(LONG excelVersion, excel::_Application* app, CellRecord& record, excel::Range* cell,
                             excel::_Workbook* workbook, excel::_Worksheet* sheet, CConditionRanges* ranges) {
  if (!cell) return;
  try {
    CComPtr<excel::FormatConditions> conditions = cell->GetFormatConditions();
    if (!conditions) return;
    const LONG count = conditions->GetCount();
    if (count < 1) return;

    const CString cellAddress(record.szAddress);
    CConditionRanges own;
    CCellConditions c{excelVersion, app, cell, sheet, ranges ? *ranges : own, cellAddress, std::nullopt};
    bool activated = false;
    // Excel's precedence: from the first condition (the highest priority) on, up to the first met
    // one that stops the look-up; for every field the first met condition that sets it decides.
    std::vector<CMetCondition> met;
    try {
      for (LONG index = 1; index <= count; ++index) {
        CComPtr<IDispatch> item = conditions->GetItem(_variant_t(index));
        if (!item) continue;
        CConditionItem condition(item);
        CComPtr<excel::Range> appliesToRange;
        CString appliesTo;
        bool stop = false;
        if (excelVersion >= kExcel2007) {
          appliesToRange = condition.GetAppliesTo();
          appliesTo = AppliesToText(appliesToRange);
          stop = condition.GetStopIfTrue();
        }

        const LONG type = condition.GetType();
        bool isMet = false;
        std::optional<DWORD> scaleColor;
        // The kinds Excel 2007 brought judge a cell by its range, its date or its value's kind;
        // Excel 2003 has none of them.
        const bool since2007 = excelVersion >= kExcel2007;
        try {
          switch (type) {
            case excel::xlCellValue:
              isMet = IsCellValueConditionMet(excelVersion, app, condition.AsFormatCondition(), cellAddress, appliesTo);
              break;
            case excel::xlExpression:
            case excel::xlTextString:
            case excel::xlBlanksCondition:
              isMet = IsExpressionConditionMet(excelVersion, condition.AsFormatCondition(), cell, sheet, cellAddress,
                                               appliesTo, activated);
              break;
            case excel::xlTimePeriod:
              if (!since2007) break;
              if (!condition.AsFormatCondition()) _com_issue_error(E_NOINTERFACE);
              isMet = c.Evaluate(BuildTimePeriodExpression(condition.AsFormatCondition()->GetDateOperator(), cellAddress));
              break;
            case excel::xlNoBlanksCondition:
            case excel::xlErrorsCondition:
            case excel::xlNoErrorsCondition:
              if (since2007) isMet = c.Evaluate(BuildBlanksErrorsExpression(type, cellAddress));
              break;
            case excel::xlTop10:
              if (since2007 && condition.AsTop10())
                isMet = IsTop10ConditionMet(c, condition.AsTop10(), appliesToRange, appliesTo);
              break;
            case excel::xlAboveAverageCondition:
              if (since2007 && condition.AsAboveAverage())
                isMet = IsAboveAverageConditionMet(c, condition.AsAboveAverage(), appliesToRange, appliesTo);
              break;
            case excel::xlUniqueValues:
              if (since2007 && condition.AsUniqueValues())
                isMet = IsUniqueValuesConditionMet(c, condition.AsUniqueValues(), appliesToRange, appliesTo);
              break;
            case excel::xlColorScale:
              if (since2007 && condition.AsColorScale()) {
                scaleColor = ColorScaleFill(c, condition.AsColorScale(), appliesToRange, appliesTo);
                isMet = scaleColor.has_value();
              }
              break;
            default:  // data bars and icon sets draw a picture in the cell, no cell format
              break;
          }
        } catch (const _com_error& e) {
          DropUnlessRefused(e);
        } catch (...) {
          // Whatever else fails is dropped the same way.
        }
        if (!isMet) continue;
        met.push_back({condition, scaleColor});
        if (stop) break;
      }
    } catch (const _com_error& e) {
      // The conditions found met so far are applied: those after them rank lower.
      DropUnlessRefused(e);
    } catch (...) {
      // Whatever else fails is dropped the same way.
    }

    // Laid over from the last met condition to the first, so that the first overwrites the rest.
    for (auto it = met.rbegin(); it != met.rend(); ++it) {
      if (it->scaleColor) {
        // A colour scale fills the cell with its colour, solid.
        record.nFillColorIndex = c.ranges.NearestPaletteIndex(workbook, *it->scaleColor);
        record.crFillColor = *it->scaleColor;
        record.nPattern = excel::xlPatternSolid;
        record.crPatternColor = 0;
        continue;
      }
      CComPtr<excel::Interior> interior = it->item.GetInterior();
      if (interior) ReadCellFill(excelVersion, record, interior, workbook);
      CComPtr<excel::Borders> borders = it->item.GetBorders();
      if (borders) ReadCellBorders(nullptr, record, borders, TRUE, FALSE);
      CComPtr<excel::Font> font = it->item.GetFont();
      if (font) ReadCellFont(nullptr, record, font, cell, FALSE);
    }
  } catch (const _com_error& e) {
    DropUnlessRefused(e);
  } catch (...) {
    // Whatever else fails is dropped the same way.
  }
}
