#include "host/excel/internal/display_texts.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace qg::host {

namespace {

// Beyond this many cells the offsets alone would take more memory than they save time.
constexpr int64_t kMaxCells = 16'000'000;
// Rows handed to one thread at least: fewer are not worth a thread.
constexpr int64_t kMinCellsPerThread = 4096;

struct Band {
  model::RangeRef rows;
  std::vector<uint32_t> ends;  // relative to the band's own chars
  std::u16string chars;
  bool failed = false;
};

void FillBand(const model::Workbook& wb, const model::Worksheet& ws, const std::vector<double>& widths,
              int32_t firstColumn, CellTextProvider& provider, uint32_t leftOut, Band& band) {
  const size_t cols = size_t(band.rows.cols());
  band.ends.resize(size_t(band.rows.rows()) * cols);
  size_t next = 0;  // the first cell not written yet
  auto emptyUpTo = [&](size_t i) {
    for (; next < i; ++next) band.ends[next] = uint32_t(band.chars.size());
  };
  const bool anyMerge = !ws.MergedAreas().empty();
  ws.ForEachCellIn(band.rows, [&](int32_t row, int32_t col, const model::Cell& cell) {
    const size_t i = size_t(row - band.rows.top) * cols + size_t(col - band.rows.left);
    emptyUpTo(i);
    if (anyMerge && ws.MergeAreaAt(row, col)) {
      band.ends[i] = uint32_t(band.chars.size()) | leftOut;
    } else {
      band.chars += provider.DisplayText(wb, cell, ws.StringOf(cell), widths[size_t(col - firstColumn)]);
      band.ends[i] = uint32_t(band.chars.size());
    }
    next = i + 1;
  });
  emptyUpTo(band.ends.size());
}

}  // namespace

std::unique_ptr<DisplayTexts> DisplayTexts::Build(const model::Workbook& wb, int32_t index,
                                                  const CellTextProvider& provider, unsigned threads) {
  const model::Worksheet& ws = wb.Sheet(size_t(index));
  const model::RangeRef range = ws.UsedRange();
  const int64_t cells = range.rows() * range.cols();
  if (cells > kMaxCells || cells > 16 * int64_t(ws.CellCount()) + kMinCellsPerThread) return nullptr;

  // What the threads read must not change under them: the column widths (the sheet keeps
  // lookup hints while answering) are taken here, and the merge index is made here.
  std::vector<double> widths(size_t(range.cols()));
  for (int32_t c = range.left; c <= range.right; ++c) widths[size_t(c - range.left)] = ws.ColumnWidth(c);
  (void)ws.MergeAreaAt(range.top, range.left);

  threads = unsigned(std::clamp<int64_t>(cells / kMinCellsPerThread, 1, std::max(1u, threads)));
  std::vector<std::unique_ptr<CellTextProvider>> providers;
  for (unsigned t = 0; t < threads; ++t) {
    providers.push_back(provider.CloneForThread());
    if (!providers.back()) return nullptr;
  }
  // An empty cell shows nothing, so cells the sheet does not store are empty texts.
  if (!providers[0]->DisplayText(wb, model::Cell{}, u"", widths[0]).empty()) return nullptr;

  std::vector<Band> bands(threads);
  const int64_t rows = range.rows();
  for (unsigned t = 0; t < threads; ++t) {
    const int32_t top = range.top + int32_t(rows * t / threads);
    const int32_t bottom = range.top + int32_t(rows * (t + 1) / threads) - 1;
    bands[t].rows = {top, range.left, bottom, range.right};
  }
  auto work = [&](unsigned t) {
    try {
      if (bands[t].rows.top <= bands[t].rows.bottom)
        FillBand(wb, ws, widths, range.left, *providers[t], kLeftOut, bands[t]);
    } catch (...) {
      bands[t].failed = true;
    }
  };
  {
    std::vector<std::jthread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
  }

  auto texts = std::unique_ptr<DisplayTexts>(new DisplayTexts);
  texts->range_ = range;
  size_t total = 0;
  for (const Band& b : bands) {
    if (b.failed) return nullptr;
    total += b.chars.size();
  }
  if (total >= kLeftOut) return nullptr;
  texts->ends_.reserve(size_t(cells));
  texts->chars_.reserve(total);
  for (const Band& b : bands) {
    const uint32_t base = uint32_t(texts->chars_.size());
    for (uint32_t e : b.ends) texts->ends_.push_back(((e & ~kLeftOut) + base) | (e & kLeftOut));
    texts->chars_ += b.chars;
  }
  return texts;
}

}  // namespace qg::host
