#include "companion/compact_record.h"

#include <cstring>

#include "companion/record_decode.h"
#include "link/cell_record.h"

namespace qg::companion {
namespace {

// The fields before the first string: the box, the look and the edges.
constexpr std::size_t kFixedBytes = offsetof(CellRecord, szAddress);

// The strings the session reads, in the order of the compact form.
struct StringField {
  std::size_t offset, units;
};
constexpr StringField kStrings[] = {
    {offsetof(CellRecord, szText), kCellTextUnits},
    {offsetof(CellRecord, szFormula), kFormulaUnits},
    {offsetof(CellRecord, szFontRuns), kFontRunsUnits},
    {offsetof(CellRecord, szFontName), kCellFontNameUnits},
};
constexpr std::size_t kStringCount = sizeof kStrings / sizeof kStrings[0];

// The compact form: the fixed bytes, one 16-bit unit count per string, then the strings' units
// one after another. A count below the field's size has a terminator after it in the record.
constexpr std::size_t kCountsBytes = 2 * kStringCount;
static_assert(kFixedBytes + kCountsBytes + 2 * (kCellTextUnits + kFormulaUnits + kFontRunsUnits +
                                                kCellFontNameUnits) <= kCellRecordSize);
static_assert(kCellTextUnits <= 0xFFFF);

}  // namespace

std::size_t CompactCellRecord(const std::uint8_t* record, std::uint8_t* out) {
  std::memcpy(out, record, kFixedBytes);
  std::uint8_t* counts = out + kFixedBytes;
  std::uint8_t* p = counts + kCountsBytes;
  for (std::size_t k = 0; k < kStringCount; ++k) {
    const std::uint8_t* field = record + kStrings[k].offset;
    const auto n = std::uint16_t(RecordStringUnits(field, kStrings[k].units));
    std::memcpy(counts + 2 * k, &n, 2);
    std::memcpy(p, field, 2 * std::size_t(n));
    p += 2 * std::size_t(n);
  }
  return std::size_t(p - out);
}

void ExpandCompactCellRecord(const std::uint8_t* compact, std::uint8_t* record) {
  std::memcpy(record, compact, kFixedBytes);
  const std::uint8_t* counts = compact + kFixedBytes;
  const std::uint8_t* p = counts + kCountsBytes;
  for (std::size_t k = 0; k < kStringCount; ++k) {
    std::uint16_t n;
    std::memcpy(&n, counts + 2 * k, 2);
    std::uint8_t* field = record + kStrings[k].offset;
    std::memcpy(field, p, 2 * std::size_t(n));
    if (n < kStrings[k].units) field[2 * n] = field[2 * n + 1] = 0;
    p += 2 * std::size_t(n);
  }
}

}  // namespace qg::companion
