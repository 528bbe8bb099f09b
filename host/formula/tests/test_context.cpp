/*
 * Keeps a workbook in memory as one ordered map per sheet, from (row, column) to value, and
 * answers the evaluator's questions from it. Blank cells are not stored, and both the used bounds
 * and the range walk depend on that. Bounds are computed on first request, kept with the sheet and
 * dropped by the next write to it. Sheet numbers are indexes in order of creation, and an invalid
 * one throws.
 */
#include "host/formula/tests/test_context.h"

#include <algorithm>
#include <stdexcept>

#include "host/formula/text.h"

namespace qg::formula::testing {

// Column letters count in base 26 without a zero, so AB is 1*26 + 2 = 28. Lower case, dollar signs
// and leftover characters throw.
std::pair<int, int> ParseA1(std::string_view a1) {
  int col = 0, row = 0;
  size_t i = 0;
  while (i < a1.size() && a1[i] >= 'A' && a1[i] <= 'Z') col = col * 26 + (a1[i++] - 'A' + 1);
  while (i < a1.size() && a1[i] >= '0' && a1[i] <= '9') row = row * 10 + (a1[i++] - '0');
  if (i != a1.size() || row == 0 || col == 0) throw std::invalid_argument("bad A1 address");
  return {row, col};
}

SheetContext::SheetContext() { AddSheet(u"Sheet1"); }

int SheetContext::AddSheet(std::u16string name) {
  sheets_.push_back(Sheet{std::move(name), {}, std::nullopt});
  return static_cast<int>(sheets_.size() - 1);
}

void SheetContext::Set(std::string_view a1, Value v, int sheet) {
  const auto [r, c] = ParseA1(a1);
  SetCell(sheet, r, c, std::move(v));
}

void SheetContext::SetCell(int sheet, int row, int col, Value v) {
  auto& cells = sheets_.at(static_cast<size_t>(sheet)).cells;
  // Any write can grow or shrink the used area, so the stored bounds are dropped even when the
  // cell is then erased.
  sheets_[static_cast<size_t>(sheet)].bounds.reset();
  if (v.is_empty()) {
    cells.erase({row, col});
  } else {
    cells[{row, col}] = std::move(v);
  }
}

void SheetContext::DefineName(std::u16string name, std::u16string formula, int sheet) {
  names_.push_back({{std::move(name), sheet}, std::move(formula)});
}

int SheetContext::FindSheet(std::u16string_view name) const {
  for (size_t i = 0; i < sheets_.size(); ++i) {
    if (CompareTextNoCase(sheets_[i].name, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

Value SheetContext::CellValue(int sheet, int row, int col) const {
  ++cell_reads;
  const auto& cells = sheets_.at(static_cast<size_t>(sheet)).cells;
  auto it = cells.find({row, col});
  return it == cells.end() ? Value() : it->second;
}

CellBounds SheetContext::UsedBounds(int sheet) const {
  const Sheet& s = sheets_.at(static_cast<size_t>(sheet));
  if (s.bounds) return *s.bounds;
  const auto& cells = s.cells;
  CellBounds b;
  if (cells.empty()) return *(s.bounds = b);
  // The minimums start at the sheet limits so that the first cell always lowers them.
  b.first_row = kMaxRows;
  b.first_col = kMaxCols;
  for (const auto& [rc, v] : cells) {
    b.first_row = std::min(b.first_row, rc.first);
    b.last_row = std::max(b.last_row, rc.first);
    b.first_col = std::min(b.first_col, rc.second);
    b.last_col = std::max(b.last_col, rc.second);
  }
  return *(s.bounds = b);
}

void SheetContext::ForEachCell(const CellRange& range,
                               const std::function<bool(int, int, const Value&)>& visit) const {
  const auto& cells = sheets_.at(static_cast<size_t>(range.sheet)).cells;
  // The map is ordered by row and then column, so the walk starts at the first possible cell and
  // can stop at the first row past the range.
  for (auto it = cells.lower_bound({range.row1, range.col1}); it != cells.end(); ++it) {
    const auto [r, c] = it->first;
    if (r > range.row2) break;
    if (c < range.col1 || c > range.col2) continue;
    if (!visit(r, c, it->second)) return;
  }
}

std::optional<std::u16string> SheetContext::LookupName(std::u16string_view name, int sheet) const {
  // A name scoped to the sheet hides a workbook name. Within one scope the earliest definition
  // wins.
  for (int scope : {sheet, -1}) {
    for (const auto& [key, formula] : names_) {
      if (key.second == scope && CompareTextNoCase(key.first, name) == 0) return formula;
    }
  }
  return std::nullopt;
}

}  // namespace qg::formula::testing
