// Cell and range references of the workbook model: 1-based rows and columns, the A1 notation
// Excel uses in Range.Address ("$B$2", "$B$2:$E$10") and in the package's ref/sqref attributes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qg::model {

inline constexpr int32_t kMaxRows = 1048576;   // rows of a worksheet, 1..kMaxRows
inline constexpr int32_t kMaxColumns = 16384;  // columns of a worksheet, 1..kMaxColumns (XFD)

// One cell, 1-based. A default CellRef (0, 0) is "no cell".
struct CellRef {
  int32_t row = 0;
  int32_t col = 0;
  bool valid() const { return row >= 1 && row <= kMaxRows && col >= 1 && col <= kMaxColumns; }
  friend bool operator==(const CellRef&, const CellRef&) = default;
};

// A rectangle of cells, inclusive at both ends, 1-based; top <= bottom and left <= right.
struct RangeRef {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;

  static RangeRef Cell(int32_t row, int32_t col) { return {row, col, row, col}; }
  bool valid() const {
    return top >= 1 && left >= 1 && bottom <= kMaxRows && right <= kMaxColumns && top <= bottom &&
           left <= right;
  }
  bool contains(int32_t row, int32_t col) const {
    return row >= top && row <= bottom && col >= left && col <= right;
  }
  bool single() const { return top == bottom && left == right; }
  int64_t rows() const { return int64_t(bottom) - top + 1; }
  int64_t cols() const { return int64_t(right) - left + 1; }
  bool intersects(const RangeRef& o) const {
    return top <= o.bottom && o.top <= bottom && left <= o.right && o.left <= right;
  }
  friend bool operator==(const RangeRef&, const RangeRef&) = default;
};

// Column letters of a 1-based column: 1 -> "A", 28 -> "AB", 16384 -> "XFD". "" when out of range.
std::string ColumnLetters(int32_t col);

// Parses column letters ("A", "xfd"; case-insensitive). 0 when not letters or beyond XFD.
int32_t ParseColumnLetters(std::string_view letters);

// Parses one A1 cell reference with optional '$' marks ("B2", "$B$2"). The optional outputs tell
// whether the row and the column were absolute. nullopt for anything else or out of range.
std::optional<CellRef> ParseCellRef(std::string_view a1, bool* rowAbsolute = nullptr,
                                    bool* colAbsolute = nullptr);

// Parses "A1", "A1:C3", whole columns "A:C" and whole rows "1:3" (all with optional '$').
// The corners are put in order, so "C3:A1" gives A1:C3. nullopt when malformed.
std::optional<RangeRef> ParseRangeRef(std::string_view text);

// Parses a space-separated list of ranges (the sqref attribute); malformed items are skipped.
std::vector<RangeRef> ParseSqref(std::string_view text);

// "B2" or "$B$2".
std::string FormatCellRef(CellRef cell, bool absolute = false);

// "$B$2" for one cell, "$B$2:$E$10" otherwise (relative when absolute is false). Whole columns
// and rows are written as corners ("$A$1:$C$1048576"), as Range.Address does.
std::string FormatRangeRef(const RangeRef& range, bool absolute = true);

// The ranges joined by separator, each formatted as FormatRangeRef does.
std::string FormatRangeList(const std::vector<RangeRef>& ranges, bool absolute = true,
                            std::string_view separator = ",");

}  // namespace qg::model
