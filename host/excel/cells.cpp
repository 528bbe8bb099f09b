#include "host/excel/internal/cells.h"

#include <cmath>

#include "host/excel/internal/conditions.h"
#include "host/formula/canonical.h"

namespace qg::host {

namespace {

double ColumnWidthOf(const model::Worksheet& ws, int32_t row, int32_t col) {
  if (auto m = ws.MergeAreaAt(row, col)) return ws.ColumnsWidth(m->left, m->right);
  return ws.ColumnWidth(col);
}

}  // namespace

void CellValue(HostCore& core, const SheetRef& sheet, const model::Cell& cell, VARIANT* out) {
  switch (cell.type) {
    case model::CellType::Empty: out->vt = VT_EMPTY; return;
    case model::CellType::String: SetBstr(out, sheet.ws().StringOf(cell)); return;
    case model::CellType::Boolean: SetBool(out, cell.boolean); return;
    case model::CellType::Error: SetError(out, excel::CVErr(model::ExcelErrorCode(cell.error))); return;
    case model::CellType::Number: break;
  }
  NumberValue(sheet, cell.number, NumberKindOf(*core.cellText, sheet.wb->styles, cell), out);
}

void NumberValue(const SheetRef& sheet, double number, NumberKind kind, VARIANT* out) {
  switch (kind) {
    case NumberKind::Date: {
      double serial = number;
      if (sheet.wb->date1904) serial += 1462;
      // Excel counts the 29th of February 1900 that never was: its serials before March
      // 1900 are one day behind the Automation date.
      else if (serial >= 1 && serial < 60) serial += 1;
      out->vt = VT_DATE;
      out->date = serial;
      return;
    }
    case NumberKind::Currency: {
      double scaled = std::round(number * 10000.0);
      if (std::fabs(scaled) < 9.2e18) {
        out->vt = VT_CY;
        out->cyVal.int64 = int64_t(scaled);
        return;
      }
      break;
    }
    case NumberKind::Number: break;
  }
  SetR8(out, number);
}

std::u16string CellFormula(const SheetRef& sheet, int32_t row, int32_t col, const model::Cell& cell) {
  const model::Worksheet& ws = sheet.ws();
  if (cell.hasFormula) {
    std::u16string_view f = ws.Formula(row, col);
    if (!f.empty()) return formula::CanonicalFormulaText(f);
  }
  switch (cell.type) {
    case model::CellType::Empty: return {};
    case model::CellType::Number: return GeneralNumberText(cell.number);
    case model::CellType::String: return std::u16string(ws.StringOf(cell));
    case model::CellType::Boolean: return cell.boolean ? u"TRUE" : u"FALSE";
    case model::CellType::Error: return std::u16string(model::ErrorText(cell.error));
  }
  return {};
}

std::u16string CellText(HostCore& core, const SheetRef& sheet, int32_t row, int32_t col, const model::Cell& cell) {
  const model::Worksheet& ws = sheet.ws();
  if (cell.type != model::CellType::Empty && ConditionsMayFormat(core, sheet, row, col)) {
    // A met conditional format's number format shows the value instead of the cell's own.
    const ConditionLook look = MetConditionLook(core, sheet, row, col, kWantNumberFormat);
    if (look.numberFormat)
      return CellLook(core, sheet, row, col, cell, look.numberFormat).text;
  }
  return core.cellText->DisplayText(*sheet.wb, cell, ws.StringOf(cell), ColumnWidthOf(ws, row, col));
}

CellTextProvider::Look CellLook(HostCore& core, const SheetRef& sheet, int32_t row, int32_t col,
                                const model::Cell& cell, const std::u16string* formatCode) {
  const model::Worksheet& ws = sheet.ws();
  return core.cellText->DisplayLook(*sheet.wb, cell, ws.StringOf(cell), ColumnWidthOf(ws, row, col), formatCode);
}

std::u16string CellCharactersText(HostCore& core, const SheetRef& sheet, int32_t row, int32_t col,
                                  const model::Cell& cell) {
  if (cell.type == model::CellType::String) return std::u16string(sheet.ws().StringOf(cell));
  return CellText(core, sheet, row, col, cell);
}

}  // namespace qg::host
