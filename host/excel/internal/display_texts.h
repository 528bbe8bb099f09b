// The displayed texts (Range.Text) of a sheet's used range, worked out once, on several
// threads, for a host whose workbooks change only through the host (ExcelHost::SetModelFixed).
// A table reader asks every cell for its text; formatting the numbers is most of that call's
// work, and with the model fixed it can be done for all cells at once and in parallel.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/excel/hooks.h"
#include "host/model/workbook.h"

namespace qg::host {

class DisplayTexts {
 public:
  // The texts of the used range of sheet `index` of wb, each as `provider` gives it. Cells of
  // merged areas are left out (their width is their area's). Null when the provider cannot
  // be copied for other threads.
  static std::unique_ptr<DisplayTexts> Build(const model::Workbook& wb, int32_t index, const CellTextProvider& provider,
                                             unsigned threads);

  // The text of the cell, or nullopt when it was not worked out.
  std::optional<std::u16string_view> Find(int32_t row, int32_t col) const {
    if (!range_.contains(row, col)) return std::nullopt;
    const size_t i = size_t(row - range_.top) * size_t(range_.cols()) + size_t(col - range_.left);
    const uint32_t end = ends_[i];
    if (end & kLeftOut) return std::nullopt;
    const uint32_t start = i ? ends_[i - 1] & ~kLeftOut : 0;
    return std::u16string_view(chars_).substr(start, end - start);
  }

  // Heap bytes held, for the benchmark.
  size_t CapacityBytes() const { return ends_.capacity() * sizeof(uint32_t) + chars_.capacity() * sizeof(char16_t); }

 private:
  static constexpr uint32_t kLeftOut = 0x8000'0000u;  // flag on an end offset
  model::RangeRef range_;
  std::vector<uint32_t> ends_;  // per cell, row by row: where its text ends in chars_
  std::u16string chars_;
};

}  // namespace qg::host
