// A small in-memory workbook for the evaluator's tests and benchmarks.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/formula/context.h"

namespace qg::formula::testing {

class SheetContext : public EvalContext {
 public:
  // A workbook with one sheet named "Sheet1"; more with AddSheet.
  SheetContext();

  int AddSheet(std::u16string name);
  // Sets a cell by A1 address ("B3") on sheet `sheet` (default: the first).
  void Set(std::string_view a1, Value v, int sheet = 0);
  void Set(std::string_view a1, double d, int sheet = 0) { Set(a1, Value::Number(d), sheet); }
  void Set(std::string_view a1, const char16_t* s, int sheet = 0) { Set(a1, Value::String(s), sheet); }
  void SetCell(int sheet, int row, int col, Value v);
  // Defines a name; sheet -1 is a workbook name, otherwise scoped to that sheet.
  void DefineName(std::u16string name, std::u16string formula, int sheet = -1);

  void set_current_sheet(int s) { current_ = s; }
  void set_active(int row, int col) { active_ = {row, col}; }
  void set_dates(DateSystem d) { dates_ = d; }
  void set_now(double serial) { now_ = serial; }

  int CurrentSheet() const override { return current_; }
  int FindSheet(std::u16string_view name) const override;
  Value CellValue(int sheet, int row, int col) const override;
  CellBounds UsedBounds(int sheet) const override;
  void ForEachCell(const CellRange& range,
                   const std::function<bool(int, int, const Value&)>& visit) const override;
  std::optional<std::u16string> LookupName(std::u16string_view name, int sheet) const override;
  CellAddress ActiveCell() const override { return active_; }
  DateSystem Dates() const override { return dates_; }
  double Now() const override { return now_ ? *now_ : EvalContext::Now(); }

  mutable size_t cell_reads = 0;  // CellValue calls

 private:
  struct Sheet {
    std::u16string name;
    std::map<std::pair<int, int>, Value> cells;  // (row, col)
    mutable std::optional<CellBounds> bounds;     // computed on demand
  };
  std::vector<Sheet> sheets_;
  std::vector<std::pair<std::pair<std::u16string, int>, std::u16string>> names_;
  int current_ = 0;
  CellAddress active_{1, 1};
  DateSystem dates_ = DateSystem::k1900;
  std::optional<double> now_;
};

// "B3" -> (3, 2).
std::pair<int, int> ParseA1(std::string_view a1);

}  // namespace qg::formula::testing
