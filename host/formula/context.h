// The evaluator's view of a workbook. The Excel stand-in implements EvalContext over its model;
// tests implement it over a small map of cells.
//
// Rows and columns are 1-based as in A1 notation (A1 is row 1, column 1). Sheets are numbered
// by the context (any non-negative index); the evaluator names them only through FindSheet.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/formula/value.h"

namespace qg::formula {

// Largest row and column of a worksheet (XFD1048576).
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxCols = 16384;

// The rectangle that holds every non-blank cell of a sheet. An empty sheet has last_row == 0.
struct CellBounds {
  int first_row = 1;
  int first_col = 1;
  int last_row = 0;
  int last_col = 0;
};

// A block of cells on one sheet, corners included (row1 <= row2, col1 <= col2).
struct CellRange {
  int sheet = 0;
  int row1 = 1, col1 = 1, row2 = 1, col2 = 1;
};

// A cell of the sheet the formula is evaluated for.
struct CellAddress {
  int row = 1;
  int col = 1;
};

// What CELL reports of a cell beside its value and position.
struct CellDetails {
  // The horizontal alignment of the cell's format (CELL("prefix")).
  enum class Align : uint8_t { General, Left, Center, Right, Fill, Other };

  std::u16string number_format = u"General";  // the format code (CELL("format"))
  bool locked = true;                          // CELL("protect")
  Align align = Align::General;
  int column_width = 8;        // the column's width in characters, as Range.ColumnWidth shows
                               // it, without its fraction (CELL("width"))
  bool default_width = true;   // the column has no width of its own
};

// Excel's two date systems: serial 1 is 1900-01-01 (with the fictitious 1900-02-29 as serial
// 60), or serial 0 is 1904-01-01 (workbooks from the old Macintosh versions).
enum class DateSystem : uint8_t { k1900, k1904 };

class EvalContext {
 public:
  virtual ~EvalContext() = default;

  // Index of the sheet that unqualified references denote: the worksheet of Worksheet.Evaluate,
  // the active sheet for Application.Evaluate.
  virtual int CurrentSheet() const = 0;

  // Index of the sheet named `name` (compared case-insensitively as Excel does), or -1.
  virtual int FindSheet(std::u16string_view name) const = 0;

  // The value of one cell: Empty for a blank cell, the cached result for a formula cell.
  // Called only for existing sheets and rows/columns within the sheet's limits.
  virtual Value CellValue(int sheet, int row, int col) const = 0;

  // The rectangle holding every non-blank cell of `sheet`. Whole-column and whole-row
  // references are clipped to it, and range functions skip what lies outside it.
  virtual CellBounds UsedBounds(int sheet) const = 0;

  // Calls `visit` for every non-blank cell of `range`, row by row, left to right; `visit`
  // returns false to stop. The default reads every cell of the range inside UsedBounds with
  // CellValue; a model that stores cells sparsely should override it.
  virtual void ForEachCell(const CellRange& range,
                           const std::function<bool(int row, int col, const Value&)>& visit) const;

  // The definition of the defined name `name` as seen from `sheet` (a name scoped to that sheet
  // first, then a workbook name), as formula text such as "=Sheet1!$A$1:$A$10" or "=0.5";
  // nullopt when there is no such name.
  virtual std::optional<std::u16string> LookupName(std::u16string_view name, int sheet) const = 0;

  // The cell the formula is evaluated for: Excel's active cell, which ROW() and COLUMN()
  // without arguments report and implicit intersection uses.
  virtual CellAddress ActiveCell() const = 0;

  // The workbook's date system. Default: 1900.
  virtual DateSystem Dates() const { return DateSystem::k1900; }

  // The current date and time as a serial number of Dates() (NOW(); TODAY() is its whole
  // part). The default reads the system clock in local time; tests override it.
  virtual double Now() const;

  // Formats `number` with the number format `format` for TEXT(). nullopt leaves it to the
  // evaluator's own small formatter ("0", "0.00", "#,##0", "0%", "General", ...). The Excel
  // stand-in overrides this with its full number-format engine.
  virtual std::optional<std::u16string> FormatNumber(double number, std::u16string_view format) const {
    (void)number;
    (void)format;
    return std::nullopt;
  }

  // Whether the cell holds a formula (ISFORMULA). Default: no cell does.
  virtual bool HasFormula(int sheet, int row, int col) const {
    (void)sheet, (void)row, (void)col;
    return false;
  }
  // The format and column of a cell, for CELL. Default: a cell of the default format in a
  // column of the default width.
  virtual CellDetails Details(int sheet, int row, int col) const {
    (void)sheet, (void)row, (void)col;
    return {};
  }
  // The sheet's name ("" when unknown), and the workbook's file name and folder ("" for a
  // workbook never saved), for CELL("address") of another sheet and CELL("filename").
  virtual std::u16string SheetName(int sheet) const {
    (void)sheet;
    return {};
  }
  virtual std::u16string WorkbookName() const { return {}; }
  virtual std::u16string WorkbookFolder() const { return {}; }
};

}  // namespace qg::formula
