// What the table reader asks of each cell of a sheet's used range, worked out ahead of it on
// background threads, for a host whose workbooks change only through the host
// (ExcelHost::SetModelFixed): the displayed text (Range.Text; formatting the numbers is most of
// that call's work), the cell's six border lines (with the neighbours' lines that show through),
// its font and how its number format shows a number (Range.Value). The places and sizes of the
// range's rows and columns are taken when the work starts.
//
// The range is cut into chunks of rows; the threads take them in row order, so a reader that
// walks the sheet from the top finds them done. A question about a cell whose chunk is not done
// waits for it, or works it out on the asking thread when no thread has taken it yet.
//
// The threads read the model only through what keeps no lookup hints (Worksheet::GetRowCells,
// the styles, the string pool, the merge index built before they start), so the asking thread
// may go on calling the sheet's hinted lookups meanwhile.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/excel/hooks.h"
#include "host/excel/internal/cell_formats.h"
#include "host/model/workbook.h"

namespace qg::host {

class CellsAhead {
  static constexpr uint16_t kNoLine16 = 0xFFFF;
  static constexpr uint16_t kUnknown16 = 0xFFFE;  // a line whose code does not fit 16 bits
  static constexpr uint32_t kRichFont = ~uint32_t(0);
  static constexpr uint8_t kUnknownKind = 0xFF;

 public:
  // Starts on sheet `index` of wb with up to `threads` background threads; null when the used
  // range is too large or too sparse to be worth it. The texts are left out when `provider`
  // cannot be copied for other threads. The workbook must not change until the object is gone.
  static std::unique_ptr<CellsAhead> Start(const model::Workbook& wb, int32_t index, const CellTextProvider& provider,
                                           unsigned threads);
  // The threads to start by default: the cores this process may run on (its CPU affinity mask,
  // which taskset or a container's cpuset narrow), at most 8.
  static unsigned DefaultThreads();
  // Stops the threads and waits for them.
  ~CellsAhead();
  CellsAhead(const CellsAhead&) = delete;
  CellsAhead& operator=(const CellsAhead&) = delete;

  // The answers below are for the thread that asks the host's objects (one at a time); nullopt
  // when the cell lies outside the used range or was not worked out.

  // The displayed text (merged cells are left out: their width is their area's).
  std::optional<std::u16string_view> Text(int32_t row, int32_t col) {
    size_t i;
    const Chunk* c = Find(row, col, &i);
    if (!c || c->ends.empty()) return std::nullopt;
    const uint32_t end = c->ends[i];
    if (end & kLeftOut) return std::nullopt;
    const uint32_t start = i ? c->ends[i - 1] & ~kLeftOut : 0;
    return std::u16string_view(c->chars).substr(start, end - start);
  }
  // The border lines and the font of a cell; valid while this object lives.
  struct CellAnswers {
    uint16_t lines[6];  // by XlBordersIndex - xlDiagonalDown: a LineCode, kNoLine16, kUnknown16
    uint32_t font;      // index into Styles::fonts, kRichFont for rich text
    uint8_t kind;       // a number cell's NumberKind, else kUnknownKind

    // The line of border `index` of the cell; nullopt when not worked out.
    std::optional<LineCode> Line(int32_t index) const {
      if (index < excel::xlDiagonalDown || index > excel::xlEdgeRight) return std::nullopt;
      const uint16_t code = lines[index - excel::xlDiagonalDown];
      if (code == kUnknown16) return std::nullopt;
      return code == kNoLine16 ? kNoLine : LineCode(code);
    }
    // PlainCellFont of the cell.
    const model::Font* Font(const model::Styles& styles) const {
      return font == kRichFont ? nullptr : &styles.fonts[font];
    }
    // NumberKindOf of a number cell; nullopt for other cells or when not worked out.
    std::optional<NumberKind> Kind() const {
      if (kind == kUnknownKind) return std::nullopt;
      return NumberKind(kind);
    }
  };
  static_assert(sizeof(CellAnswers) == 20);
  const CellAnswers* Answers(int32_t row, int32_t col) {
    size_t i;
    const Chunk* c = Find(row, col, &i);
    return c ? &c->cells[i] : nullptr;
  }

  // Of a column of the used range: OneColumnWidth and Worksheet::ColumnLeft; of a row:
  // OneRowHeight and Worksheet::RowTop, taken when the work started (null outside).
  struct Extent {
    double size;
    double start;
  };
  const Extent* Column(int32_t col) const {
    return col >= range_.left && col <= range_.right ? &columns_[size_t(col - range_.left)] : nullptr;
  }
  const Extent* Row(int32_t row) const {
    return row >= range_.top && row <= range_.bottom ? &rows_[size_t(row - range_.top)] : nullptr;
  }

 private:
  static constexpr uint32_t kLeftOut = 0x8000'0000u;  // flag on a text end offset
  enum State : uint8_t { kOpen, kTaken, kDone, kFailed };

  struct Chunk {
    std::atomic<uint8_t> state{kOpen};
    std::vector<uint32_t> ends;  // texts (when worked out): where each cell's text ends in chars
    std::u16string chars;
    std::vector<CellAnswers> cells;
  };

  CellsAhead(const model::Workbook& wb, int32_t index);
  const Chunk* Find(int32_t row, int32_t col, size_t* i) {
    if (col < range_.left || col > range_.right) return nullptr;
    // The chunk found last (done) answers most questions: the reader walks rows in order.
    if (row < lastTop_ || row > lastBottom_) {
      if (row < range_.top || row > range_.bottom) return nullptr;
      const size_t k = size_t(row - range_.top) / chunkRows_;
      if (chunks_[k].state.load(std::memory_order_acquire) != kDone && !Await(k)) return nullptr;
      last_ = &chunks_[k];
      lastTop_ = range_.top + int32_t(k * chunkRows_);
      lastBottom_ = std::min(range_.bottom, int32_t(lastTop_ + int32_t(chunkRows_) - 1));
    }
    *i = size_t(row - lastTop_) * cols_ + size_t(col - range_.left);
    return last_;
  }
  // Waits for chunk k, working it out here when no thread has taken it; false when it failed.
  bool Await(size_t k);
  // Takes and works out chunk k unless another thread has taken it (provider: this thread's).
  void TakeAndFill(size_t k, CellTextProvider* provider);
  void Fill(Chunk& chunk, int32_t top, int32_t bottom, CellTextProvider* provider);
  void Work(unsigned t);

  const model::Workbook& wb_;
  const model::Worksheet& ws_;
  const model::Font* fonts_;  // the styles' fonts
  model::RangeRef range_;
  size_t cols_ = 0;
  size_t chunkRows_ = 1;
  size_t chunkCount_ = 0;
  std::vector<double> widths_;       // of the range's columns, for their texts
  std::vector<Extent> columns_, rows_;
  // The asking thread's last chunk (done) and its rows; none at first.
  const Chunk* last_ = nullptr;
  int32_t lastTop_ = 1, lastBottom_ = 0;
  std::vector<std::unique_ptr<CellTextProvider>> providers_;  // [0] the asking thread's; none: no texts
  std::unique_ptr<Chunk[]> chunks_;
  std::atomic<size_t> next_{0};      // the next chunk for the threads to look at
  std::atomic<bool> stop_{false};
  std::mutex mutex_;                 // guards the waits for chunks
  std::condition_variable done_;
  std::vector<std::thread> threads_;
};

}  // namespace qg::host
