// Conditional formats: which of a cell's format conditions hold now, evaluated by Excel, and the
// formats of those that do, laid over the cell's record.
#include "reader/conditional_formats.h"

#include <algorithm>
#include <vector>

#include "link/import_context.h"
#include "reader/condition_item.h"
#include "reader/cell_readers.h"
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
CString AppliesToText(CConditionItem& condition) {
  CComPtr<excel::Range> range = condition.GetAppliesTo();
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

}  // namespace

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
                             excel::_Workbook* workbook, excel::_Worksheet* sheet) {
  ApplyConditionalFormats(context->GetExcelVersion(), context->GetApplication(), record, cell, workbook, sheet);
}

void ApplyConditionalFormats(LONG excelVersion, excel::_Application* app, CellRecord& record, excel::Range* cell,
                             excel::_Workbook* workbook, excel::_Worksheet* sheet) {
  if (!cell) return;
  try {
    CComPtr<excel::FormatConditions> conditions = cell->GetFormatConditions();
    if (!conditions) return;
    const LONG count = conditions->GetCount();
    if (count < 1) return;

    const CString cellAddress(record.szAddress);
    bool activated = false;
    // Excel's precedence: from the first condition (the highest priority) on, up to the first met
    // one that stops the look-up; for every field the first met condition that sets it decides.
    std::vector<CConditionItem> met;
    try {
      for (LONG index = 1; index <= count; ++index) {
        CComPtr<IDispatch> item = conditions->GetItem(_variant_t(index));
        if (!item) continue;
        CConditionItem condition(item);
        CString appliesTo;
        bool stop = false;
        if (excelVersion >= kExcel2007) {
          appliesTo = AppliesToText(condition);
          stop = condition.GetStopIfTrue();
        }

        const LONG type = condition.GetType();
        bool isMet = false;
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
            default:  // colour scales, data bars, icon sets, ...: never met here
              break;
          }
        } catch (const _com_error& e) {
          DropUnlessRefused(e);
        }
        if (!isMet) continue;
        met.push_back(condition);
        if (stop) break;
      }
    } catch (const _com_error& e) {
      // The conditions found met so far are applied: those after them rank lower.
      DropUnlessRefused(e);
    }

    // Laid over from the last met condition to the first, so that the first overwrites the rest.
    for (auto it = met.rbegin(); it != met.rend(); ++it) {
      CComPtr<excel::Interior> interior = it->GetInterior();
      if (interior) ReadCellFill(excelVersion, record, interior, workbook);
      CComPtr<excel::Borders> borders = it->GetBorders();
      if (borders) ReadCellBorders(nullptr, record, borders, TRUE, FALSE);
      CComPtr<excel::Font> font = it->GetFont();
      if (font) ReadCellFont(nullptr, record, font, cell, FALSE);
    }
  } catch (const _com_error& e) {
    DropUnlessRefused(e);
  }
}
