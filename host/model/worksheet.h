// One worksheet of the workbook model: cells stored sparsely (one 16-byte slot per stored cell,
// kept per row and sorted by column; a run of identical empty cells side by side shares one slot,
// so a row of formatted blanks costs one slot, not 16,384), row heights and column widths in points, hidden rows and
// columns, merged areas, the sheet view (selection, zoom), page setup, conditional formatting and
// drawing objects.
//
// Geometry follows Excel: a row without its own height has the sheet's default height, a
// column without its own width the default width; a hidden row or column keeps its size here
// (RowHeight/ColumnWidth) but counts 0 in every position and extent (RowTop, ColumnLeft,
// RowsHeight, ColumnsWidth), as Range.Top/Left/Width/Height report it.
//
// Queries are cheap (binary searches; positions use prefix sums built on first use after a
// change). The model is meant for one thread: the lazily built indexes are not guarded.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/model/cell_ref.h"
#include "host/model/conditional_format.h"
#include "host/model/shape.h"
#include "host/model/string_pool.h"

namespace qg::model {

enum class CellType : uint8_t { Empty = 0, Number, String, Boolean, Error };

// The most UTF-16 units a cell's text holds, as in Excel; the reader cuts longer texts there.
inline constexpr size_t kMaxCellTextUnits = 32767;

// Excel's cell error values; ExcelErrorCode gives the CVErr number (2000 + n).
enum class CellError : uint8_t {
  Null = 0,         // #NULL!
  Div0 = 7,         // #DIV/0!
  Value = 15,       // #VALUE!
  Ref = 23,         // #REF!
  Name = 29,        // #NAME?
  Num = 36,         // #NUM!
  NA = 42,          // #N/A
  GettingData = 43, // #GETTING_DATA
};
inline int32_t ExcelErrorCode(CellError e) { return 2000 + int32_t(e); }
// "#DIV/0!" etc.
std::u16string_view ErrorText(CellError e);
// The error for its text ("#N/A" -> NA); nullopt when the text is not an error value.
std::optional<CellError> ParseErrorText(std::u16string_view text);

// A cell as a query answers it (by value, 32 bytes). For a cell that is not stored, type is
// Empty, stored is false and style is the style the cell shows (its row's or column's).
struct Cell {
  CellType type = CellType::Empty;
  bool stored = false;      // the sheet holds a slot for this cell (a value or a style)
  bool hasFormula = false;  // Worksheet::Formula gives the text
  bool boolean = false;     // type Boolean
  CellError error = CellError::Null;  // type Error
  uint32_t style = 0;       // index into Styles::formats
  double number = 0;        // type Number (dates are serial numbers)
  StringPool::Id string = 0;  // type String: the text in the workbook's string pool
};

// Properties of one row. Rows without their own entry have the defaults.
struct RowInfo {
  double height = NAN;     // points; NaN: the sheet's default height
  bool customHeight = false;
  bool hidden = false;
  bool collapsed = false;
  uint8_t outlineLevel = 0;
  int32_t style = -1;      // row format (style index) for cells without their own; -1 none
  bool hasHeight() const { return !std::isnan(height); }
};

// Properties of a run of columns first..last (inclusive).
struct ColumnRange {
  int32_t first = 1;
  int32_t last = 1;
  double width = NAN;      // points; NaN: the sheet's default width
  bool customWidth = false;
  bool hidden = false;
  bool collapsed = false;
  uint8_t outlineLevel = 0;
  int32_t style = -1;      // column format for cells without their own; -1 none
};

// What kind of sheet a tab is; only worksheets hold cells.
enum class SheetKind : uint8_t { Worksheet, Chart, Dialog, Macro };

// XlSheetVisibility.
enum class SheetVisibility : int32_t { Visible = -1, Hidden = 0, VeryHidden = 2 };

struct SheetView {
  CellRef activeCell{1, 1};
  std::vector<RangeRef> selection{RangeRef::Cell(1, 1)};  // the selected areas, in order
  CellRef topLeftCell{1, 1};
  int32_t zoomScale = 100;      // percent
  bool showGridLines = true;
  bool tabSelected = false;
  int32_t frozenRows = 0, frozenColumns = 0;
};

struct PageSetup {
  bool printGridlines = false;  // PageSetup.PrintGridlines
  bool printHeadings = false;
  bool landscape = false;
  int32_t fitToWidth = 0, fitToHeight = 0;  // 0: not set
};

class Worksheet {
 public:
  // The sheet keeps its text in the workbook's pool; the pool must outlive the sheet.
  explicit Worksheet(StringPool& strings, std::u16string name = u"Sheet1");
  Worksheet(const Worksheet&) = delete;
  Worksheet& operator=(const Worksheet&) = delete;

  std::u16string name;
  SheetVisibility visibility = SheetVisibility::Visible;
  SheetKind kind = SheetKind::Worksheet;
  SheetView view;
  PageSetup pageSetup;
  std::vector<ConditionalRule> conditionalRules;  // in the file's order
  std::vector<Shape> shapes;                       // Worksheet.Shapes, in z-order

  // --- cells --------------------------------------------------------------------------------
  // The cell at (row, col), 1-based. Out-of-range positions answer as empty cells of style 0.
  Cell GetCell(int32_t row, int32_t col) const {
    // The cell asked for last comes back without a call (see cellMemo_).
    const CellMemo& m = cellMemo_[cellMemoLast_];
    if (m.version == cellsVersion_ && m.row == row && m.col == col) return m.cell;
    return GetCellAgain(row, col);
  }
  // The text of a string cell ("" for other cells).
  std::u16string_view StringOf(const Cell& c) const { return c.type == CellType::String ? strings_.Get(c.string) : std::u16string_view(); }
  // The formula of a cell with a leading "=" as Range.Formula shows it ("=SUM(A1:A3)"), or ""
  // when the cell has none.
  std::u16string_view Formula(int32_t row, int32_t col) const;
  // True when the cell belongs to an array formula (Range.HasArray); area receives its range.
  // Every cell of the area has hasFormula set and shows the first cell's formula.
  bool IsArrayFormula(int32_t row, int32_t col, RangeRef* area = nullptr) const;

  // Setters keep the cell's style unless one is given. Out-of-range positions are ignored
  // (they return false).
  bool SetNumber(int32_t row, int32_t col, double value);
  bool SetString(int32_t row, int32_t col, std::u16string_view text);
  bool SetStringId(int32_t row, int32_t col, StringPool::Id id);  // an id of the pool
  bool SetBoolean(int32_t row, int32_t col, bool value);
  bool SetError(int32_t row, int32_t col, CellError error);
  bool SetEmpty(int32_t row, int32_t col);  // clears the value, keeps the style
  bool SetStyle(int32_t row, int32_t col, uint32_t styleIndex);
  // Sets or (with "") removes the formula; a text without "=" gets one. The cached value is
  // whatever the value setters put there.
  bool SetFormula(int32_t row, int32_t col, std::u16string_view formula);
  bool SetArrayFormula(const RangeRef& area, std::u16string_view formula);
  // Removes the cell (value, style, formula).
  void RemoveCell(int32_t row, int32_t col);

  // Loading in bulk. A new cell: its column, style and value (payload as the value setters
  // keep it: the double's bits, a pool id, 0/1, the CellError).
  struct NewCell {
    int32_t col = 0;
    uint32_t style = 0;
    CellType type = CellType::Empty;
    uint64_t payload = 0;
  };
  // Stores the cells of row `row` as SetStyle and the value setters would, when the row lies
  // below every row with cells or properties, or is the last row and holds no cells yet, and
  // the columns increase and lie on the sheet. False (nothing stored) otherwise. Empty cells of
  // one style in adjacent columns are kept as one run.
  bool AppendRowCells(int32_t row, const NewCell* cells, size_t count);
  // SetFormula with a formula text already in the pool (with its leading "=").
  bool SetFormulaId(int32_t row, int32_t col, StringPool::Id id);

  // Calls fn(row, col, cell) for every stored cell (each cell of a run), rows top to bottom,
  // columns left to right.
  void ForEachCell(const std::function<void(int32_t, int32_t, const Cell&)>& fn) const;
  // The cells of row `row` in columns left..right (left <= right) as GetCell answers them, into
  // out[0..right - left]. Unlike GetCell it keeps no lookup hints, so several threads may read
  // one sheet this way side by side while nothing changes it.
  void GetRowCells(int32_t row, int32_t left, int32_t right, Cell* out) const;
  // The same within a range.
  void ForEachCellIn(const RangeRef& range,
                     const std::function<void(int32_t, int32_t, const Cell&)>& fn) const;
  // Stored cells, each cell of a run counted.
  size_t CellCount() const { return cellCount_; }
  // The smallest range holding every stored cell (values and formatted empty cells), as
  // Worksheet.UsedRange reports it; A1 when the sheet is empty.
  RangeRef UsedRange() const;
  // The smallest range holding every cell with a value, a formula or a format of its own (an
  // empty cell with the default format left out); nullopt when there is none. With `showing`, an
  // empty cell counts only when its style's entry is nonzero (styles beyond the end count). Each
  // row is looked at from both ends, so a sheet whose cells all count costs two looks per row.
  std::optional<RangeRef> ContentRange(const std::vector<uint8_t>* showing = nullptr) const;
  // The last cell holding a value or formula in row order (the last row, then its last such
  // column) or in column order; nullopt when no cell has a value. Cells.Find("*", xlPrevious).
  std::optional<CellRef> LastValueCell(bool byRows) const;

  // --- rows ---------------------------------------------------------------------------------
  double defaultRowHeight = 15.0;  // points
  bool rowsHiddenByDefault = false;  // the sheet hides rows without an entry (zeroHeight)

  RowInfo GetRowInfo(int32_t row) const;
  void SetRowInfo(int32_t row, const RowInfo& info);
  void SetRowHeight(int32_t row, double points, bool custom = true);
  void SetRowHidden(int32_t row, bool hidden);
  // The row's height in points, hidden or not.
  double RowHeight(int32_t row) const;
  bool IsRowHidden(int32_t row) const;
  // Distance from the sheet's top to the row's top edge (hidden rows count 0).
  double RowTop(int32_t row) const;
  // Sum of the visible heights of rows top..bottom.
  double RowsHeight(int32_t top, int32_t bottom) const;
  // Rows that have their own entry, in order (for writers and tests).
  std::vector<int32_t> RowsWithInfo() const;

  // --- columns ------------------------------------------------------------------------------
  double defaultColumnWidth = 48.0;  // points (8.43 characters of Calibri 11)

  // Sets properties of columns first..last, splitting existing runs as needed.
  void SetColumnRange(const ColumnRange& range);
  void SetColumnWidth(int32_t first, int32_t last, double points);
  void SetColumnHidden(int32_t first, int32_t last, bool hidden);
  // The run holding col, or nullptr when the column has default properties.
  const ColumnRange* FindColumn(int32_t col) const;
  const std::vector<ColumnRange>& ColumnRanges() const { return columns_; }
  double ColumnWidth(int32_t col) const;  // points, hidden or not
  bool IsColumnHidden(int32_t col) const;
  double ColumnLeft(int32_t col) const;   // hidden columns count 0
  double ColumnsWidth(int32_t left, int32_t right) const;

  // Range.Left/Top/Width/Height of a range.
  double RangeLeft(const RangeRef& r) const { return ColumnLeft(r.left); }
  double RangeTop(const RangeRef& r) const { return RowTop(r.top); }
  double RangeWidth(const RangeRef& r) const { return ColumnsWidth(r.left, r.right); }
  double RangeHeight(const RangeRef& r) const { return RowsHeight(r.top, r.bottom); }

  // --- merged areas -------------------------------------------------------------------------
  // Adds a merged area; false (nothing added) when it is a single cell, invalid or overlaps an
  // existing area.
  bool AddMergedArea(const RangeRef& area);
  const std::vector<RangeRef>& MergedAreas() const { return merges_; }
  // The merged area containing the cell, or nullopt (Range.MergeArea is then the cell itself).
  std::optional<RangeRef> MergeAreaAt(int32_t row, int32_t col) const;

  // --- conditional formatting ---------------------------------------------------------------
  // The rules whose AppliesTo contains the cell, ordered by priority (FormatConditions order).
  std::vector<const ConditionalRule*> RulesAt(int32_t row, int32_t col) const;

  // --- maintenance --------------------------------------------------------------------------
  // Releases spare capacity (the reader calls it after loading).
  void Compact();
  // Bytes held by cells, rows and indexes (not strings), for memory accounting.
  size_t MemoryBytes() const;

 private:
  // One stored cell: the value bits, the column, and style/type/flags packed in 32 bits. An empty
  // slot (type Empty) stands for the run of identical empty cells col..col + payload: a lone
  // empty cell has payload 0. A run never holds a formula.
  struct Slot {
    uint64_t payload = 0;  // double bits, string id, bool, error code, or an empty run's extra cells
    int32_t col = 0;
    uint32_t packed = 0;   // bits 0-23 style, 24-26 type, 27 formula
  };
  static_assert(sizeof(Slot) == 16);
  // The last column a slot covers.
  static int32_t LastCol(const Slot& s);
  struct Row {
    int32_t row = 0;
    bool hasInfo = false;
    RowInfo info;
    std::vector<Slot> cells;  // sorted by col
  };

  Row* FindRow(int32_t row);
  const Row* FindRow(int32_t row) const;
  Row& EnsureRow(int32_t row);
  Slot* FindSlot(int32_t row, int32_t col);
  const Slot* FindSlot(int32_t row, int32_t col) const;
  Slot& EnsureSlot(int32_t row, int32_t col);
  // Cuts the cell col out of the run cells[i] covers; returns the cell's own slot.
  static Slot& SplitRun(std::vector<Slot>& cells, size_t i, int32_t col);
  // The first slot of the row that covers col or lies right of it.
  static const Slot* FirstSlotFrom(const Row& row, int32_t col);
  bool SetValueBits(int32_t row, int32_t col, CellType type, uint64_t payload);
  Cell MakeCell(const Slot& s) const;
  Cell LookUpCell(int32_t row, int32_t col) const;
  Cell GetCellAgain(int32_t row, int32_t col) const;
  const RangeRef* ArrayMaster(int32_t row, int32_t col) const;
  uint32_t DefaultStyle(const Row* row, int32_t col) const { return DefaultStyle(row, FindColumn(col)); }
  static uint32_t DefaultStyle(const Row* row, const ColumnRange* column);
  // The run holding col without the hint (nullptr: default properties).
  const ColumnRange* SearchColumn(int32_t col) const;
  bool InArray(int32_t row, int32_t col) const { return !arrays_.empty() && ArrayMaster(row, col); }
  double EffectiveRowHeight(const RowInfo& info) const;
  void BuildRowIndex() const;
  void BuildMergeIndex() const;
  void BuildColumnIndex() const;
  double ColumnDelta(const ColumnRange& c) const;

  StringPool& strings_;
  std::vector<Row> rows_;  // sorted by row
  size_t cellCount_ = 0;
  std::vector<ColumnRange> columns_;  // sorted, not overlapping
  std::vector<RangeRef> merges_;
  std::unordered_map<uint64_t, StringPool::Id> formulas_;  // key (row << 32 | col)
  std::unordered_map<uint64_t, RangeRef> arrays_;          // array formula areas by first cell

  // Prefix sums of (visible height - default visible height) over rows_ with info.
  mutable bool rowIndexValid_ = false;
  mutable double indexDefaultHeight_ = 0;
  mutable bool indexHiddenByDefault_ = false;
  mutable std::vector<int32_t> heightRows_;
  mutable std::vector<double> heightDeltaPrefix_;  // [i] = sum of deltas of heightRows_[0..i)
  // Merged areas by row: for rows covered by merges, the indexes of the areas (only built when
  // the areas cover a moderate number of rows; otherwise MergeAreaAt scans).
  mutable bool mergeIndexValid_ = false;
  mutable bool mergeIndexed_ = false;
  mutable int64_t mergeCoveredRows_ = 0;
  static constexpr int64_t kMergeIndexLimit = 4'000'000;
  mutable std::unordered_map<int32_t, std::vector<uint32_t>> mergeRows_;
  // Changes with every change that can change what GetCell answers; the last two answers are
  // kept with the version they were made at.
  uint64_t cellsVersion_ = 0;
  struct CellMemo {
    uint64_t version = ~uint64_t(0);
    int32_t row = 0, col = 0;
    Cell cell;
  };
  mutable CellMemo cellMemo_[2];
  mutable uint8_t cellMemoLast_ = 0;
  // Where the last lookups ended (checked before use; any position is safe).
  mutable size_t rowHint_ = 0, slotHint_ = 0, columnHint_ = 0;
  // Prefix sums of (visible width - default width) over columns_: [i] = sum of runs [0..i).
  mutable bool columnIndexValid_ = false;
  mutable size_t columnIndexRuns_ = 0;
  mutable double columnIndexDefaultWidth_ = 0;
  mutable std::vector<double> columnDeltaPrefix_;
};

}  // namespace qg::model
