// Evaluate through the formula engine: the engine's view of a workbook over the model.
#include <cmath>
#include <mutex>

#include "addin/excel/constants.h"
#include "host/excel/hooks.h"
#include "host/formula/engine.h"
#include "host/model/units.h"
#include "host/numfmt/number_format.h"

namespace qg::host {

namespace {

namespace fx = qg::formula;

fx::Value CellToValue(const model::Worksheet& ws, const model::Cell& c) {
  switch (c.type) {
    case model::CellType::Empty: return {};
    case model::CellType::Number: return fx::Value::Number(c.number);
    case model::CellType::String: return fx::Value::String(std::u16string(ws.StringOf(c)));
    case model::CellType::Boolean: return fx::Value::Bool(c.boolean);
    case model::CellType::Error:
      // #GETTING_DATA has no place among the engine's errors; it reads as #N/A.
      if (c.error == model::CellError::GettingData) return fx::Value::Error(fx::ErrorCode::NA);
      return fx::Value::Error(fx::ErrorCode(uint8_t(c.error)));
  }
  return {};
}

class ModelContext final : public fx::EvalContext {
 public:
  explicit ModelContext(const qg::host::EvalContext& c) : c_(c), wb_(*c.workbook) {}

  int CurrentSheet() const override { return c_.sheetIndex; }
  int FindSheet(std::u16string_view name) const override {
    auto i = wb_.FindSheet(name);
    return i ? int(*i) : -1;
  }
  fx::Value CellValue(int sheet, int row, int col) const override {
    const model::Worksheet& ws = wb_.Sheet(size_t(sheet));
    return CellToValue(ws, ws.GetCell(row, col));
  }
  fx::CellBounds UsedBounds(int sheet) const override {
    // Values only: cells that hold nothing but a format do not widen the bounds.
    const model::Worksheet& ws = wb_.Sheet(size_t(sheet));
    fx::CellBounds b;
    b.first_row = b.first_col = 0;
    ws.ForEachCell([&](int32_t row, int32_t col, const model::Cell& c) {
      if (c.type == model::CellType::Empty && !c.hasFormula) return;
      if (b.last_row == 0) {
        b.first_row = row;
        b.first_col = col;
      }
      b.first_col = std::min(b.first_col, int(col));
      b.last_row = std::max(b.last_row, int(row));
      b.last_col = std::max(b.last_col, int(col));
    });
    if (b.last_row == 0) b.first_row = b.first_col = 1;
    return b;
  }
  void ForEachCell(const fx::CellRange& range,
                   const std::function<bool(int row, int col, const fx::Value&)>& visit) const override {
    const model::Worksheet& ws = wb_.Sheet(size_t(range.sheet));
    bool go = true;
    ws.ForEachCellIn(model::RangeRef{range.row1, range.col1, range.row2, range.col2},
                     [&](int32_t row, int32_t col, const model::Cell& c) {
                       if (!go || (c.type == model::CellType::Empty && !c.hasFormula)) return;
                       go = visit(row, col, CellToValue(ws, c));
                     });
  }
  std::optional<std::u16string> LookupName(std::u16string_view name, int sheet) const override {
    const model::DefinedName* n = wb_.FindName(name, sheet);
    if (!n) n = wb_.FindName(u"_xlnm." + std::u16string(name), sheet);
    if (!n) return std::nullopt;
    return n->refersTo;
  }
  fx::CellAddress ActiveCell() const override { return {c_.activeCell.row, c_.activeCell.col}; }
  fx::DateSystem Dates() const override { return wb_.date1904 ? fx::DateSystem::k1904 : fx::DateSystem::k1900; }
  std::optional<std::u16string> FormatNumber(double number, std::u16string_view format) const override {
    numfmt::FormatContext ctx;
    ctx.date1904 = wb_.date1904;
    return numfmt::FormatCellValue(numfmt::CellValue::Number(number), format, ctx).text;
  }
  bool HasFormula(int sheet, int row, int col) const override {
    return wb_.Sheet(size_t(sheet)).GetCell(row, col).hasFormula;
  }
  fx::CellDetails Details(int sheet, int row, int col) const override {
    const model::Worksheet& ws = wb_.Sheet(size_t(sheet));
    const model::Cell cell = ws.GetCell(row, col);
    fx::CellDetails d;
    if (cell.style < wb_.styles.formats.size()) {
      const model::CellFormat& f = wb_.styles.formats[cell.style];
      d.number_format = std::u16string(wb_.styles.NumberFormatCode(f.numberFormat));
      d.locked = f.locked;
      switch (f.alignment.horizontal) {
        case excel::xlGeneral: d.align = fx::CellDetails::Align::General; break;
        case excel::xlLeft: d.align = fx::CellDetails::Align::Left; break;
        case excel::xlCenter: case excel::xlCenterAcrossSelection: d.align = fx::CellDetails::Align::Center; break;
        case excel::xlRight: d.align = fx::CellDetails::Align::Right; break;
        case excel::xlFill: d.align = fx::CellDetails::Align::Fill; break;
        default: d.align = fx::CellDetails::Align::Other; break;
      }
    }
    const int32_t pixels = int32_t(std::lround(ws.ColumnWidth(col) / model::kPointsPerPixel));
    d.column_width = int(model::PixelsToDisplayedColumnWidth(pixels, wb_.maxDigitWidth));
    const model::ColumnRange* c = ws.FindColumn(col);
    d.default_width = !c || std::isnan(c->width);
    return d;
  }
  std::u16string SheetName(int sheet) const override { return wb_.Sheet(size_t(sheet)).name; }
  std::u16string WorkbookName() const override { return wb_.name; }
  std::u16string WorkbookFolder() const override { return wb_.path; }

 private:
  const qg::host::EvalContext& c_;
  const model::Workbook& wb_;
};

EvalValue FromValue(const fx::Value& v) {
  switch (v.type()) {
    case fx::Value::Type::Empty: return {};
    case fx::Value::Type::Number: return EvalValue::Number(v.number());
    case fx::Value::Type::Bool: return EvalValue::Bool(v.boolean());
    case fx::Value::Type::String: return EvalValue::Text(v.string());
    case fx::Value::Type::Error: return EvalValue::Error(model::CellError(uint8_t(v.error())));
    case fx::Value::Type::Array: {
      const fx::Array& a = v.array();
      if (a.rows * a.cols == 1) return FromValue(a.at(0, 0));
      EvalValue out;
      out.kind = EvalValue::Kind::Array;
      out.rows = a.rows;
      out.cols = a.cols;
      out.items.reserve(a.cells.size());
      for (const fx::Value& x : a.cells)
        out.items.push_back(x.is_array() ? EvalValue::Error(model::CellError::Value) : FromValue(x));
      return out;
    }
  }
  return {};
}

class FormulaEngineEvaluator final : public FormulaEvaluator {
 public:
  EvalValue Evaluate(const qg::host::EvalContext& context, std::u16string_view expression) override {
    if (!context.workbook || context.sheetIndex < 0 || size_t(context.sheetIndex) >= context.workbook->SheetCount())
      return EvalValue::Error(model::CellError::Ref);
    ModelContext ctx(context);
    std::lock_guard<std::mutex> lock(mutex_);
    return FromValue(engine_.Evaluate(expression, ctx));
  }
  std::vector<std::u16string> MissingFunctions() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return engine_.missing_functions();
  }

 private:
  mutable std::mutex mutex_;  // the engine's parse cache is shared by every call
  fx::FormulaEngine engine_;
};

}  // namespace

std::shared_ptr<FormulaEvaluator> MakeFormulaEngineEvaluator() { return std::make_shared<FormulaEngineEvaluator>(); }

}  // namespace qg::host
