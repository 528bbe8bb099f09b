#include "host/excel/internal/cells_ahead.h"

#include "base/cores.h"
#include "host/excel/internal/cells.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace qg::host {

namespace {

// Beyond this many cells the answers (24 bytes a cell and the texts) would take more memory
// than they save time.
constexpr int64_t kMaxCells = 8'000'000;
// Cells of one chunk, about: enough to make a chunk worth a thread's turn, few enough that the
// first one is soon done.
constexpr size_t kCellsPerChunk = 4096;
// Texts this long are not copied ahead but worked out when asked: a long shared string in many
// cells would otherwise be copied once for each of them.
constexpr size_t kMaxTextAhead = 1024;

}  // namespace

unsigned CellsAhead::DefaultThreads() { return std::clamp(base::UsableCores(), 1u, 8u); }

CellsAhead::CellsAhead(const model::Workbook& wb, int32_t index)
    : wb_(wb), ws_(wb.Sheet(size_t(index))), fonts_(wb.styles.fonts.data()) {}

std::unique_ptr<CellsAhead> CellsAhead::Start(const model::Workbook& wb, int32_t index,
                                              const CellTextProvider& provider, unsigned threads) {
  const model::Worksheet& ws = wb.Sheet(size_t(index));
  const model::RangeRef range = ws.UsedRange();
  const int64_t cells = range.rows() * range.cols();
  if (cells > kMaxCells || cells > 16 * int64_t(ws.CellCount()) + int64_t(kCellsPerChunk)) return nullptr;

  auto ahead = std::unique_ptr<CellsAhead>(new CellsAhead(wb, index));
  CellsAhead& a = *ahead;
  a.range_ = range;
  a.cols_ = size_t(range.cols());
  // What the threads read must not change under them: the column widths (the sheet keeps
  // lookup hints while answering) are taken here, and the merge index is made here.
  a.widths_.resize(a.cols_);
  for (int32_t c = range.left; c <= range.right; ++c) a.widths_[size_t(c - range.left)] = ws.ColumnWidth(c);
  (void)ws.MergeAreaAt(range.top, range.left);
  a.columns_.resize(a.cols_);
  for (int32_t c = range.left; c <= range.right; ++c)
    a.columns_[size_t(c - range.left)] = {OneColumnWidth(ws, c), ws.ColumnLeft(c)};
  a.rows_.resize(size_t(range.rows()));
  for (int32_t r = range.top; r <= range.bottom; ++r)
    a.rows_[size_t(r - range.top)] = {OneRowHeight(ws, r), ws.RowTop(r)};

  a.chunkRows_ = std::max<size_t>(1, kCellsPerChunk / a.cols_);
  a.chunkCount_ = (size_t(range.rows()) + a.chunkRows_ - 1) / a.chunkRows_;
  a.chunks_ = std::make_unique<Chunk[]>(a.chunkCount_);
  // One chunk is worked out when it is first asked about; more go to threads.
  const unsigned workers = a.chunkCount_ > 1 ? unsigned(std::min<size_t>(threads, a.chunkCount_)) : 0;

  for (unsigned t = 0; t <= workers; ++t) {
    a.providers_.push_back(provider.CloneForThread());
    if (!a.providers_.back()) {
      a.providers_.clear();
      break;
    }
  }
  // An empty cell shows nothing, so cells the sheet does not store are empty texts.
  if (!a.providers_.empty() && !a.providers_[0]->DisplayText(wb, model::Cell{}, u"", a.widths_[0]).empty())
    a.providers_.clear();

  for (unsigned t = 0; t < workers; ++t) {
    try {
      a.threads_.emplace_back([&a, t] { a.Work(t); });
    } catch (const std::system_error&) {
      break;  // fewer threads: the asking thread works out what is left
    }
  }
  return ahead;
}

CellsAhead::~CellsAhead() {
  stop_.store(true, std::memory_order_relaxed);
  for (std::thread& t : threads_) t.join();
}

void CellsAhead::Work(unsigned t) {
  CellTextProvider* provider = providers_.empty() ? nullptr : providers_[t + 1].get();
  while (!stop_.load(std::memory_order_relaxed)) {
    const size_t k = next_.fetch_add(1, std::memory_order_relaxed);
    if (k >= chunkCount_) return;
    TakeAndFill(k, provider);
  }
}

void CellsAhead::TakeAndFill(size_t k, CellTextProvider* provider) {
  Chunk& chunk = chunks_[k];
  uint8_t open = kOpen;
  if (!chunk.state.compare_exchange_strong(open, kTaken, std::memory_order_acq_rel)) return;
  const int32_t top = range_.top + int32_t(k * chunkRows_);
  const int32_t bottom = std::min(range_.bottom, int32_t(top + int32_t(chunkRows_) - 1));
  uint8_t result = kDone;
  try {
    Fill(chunk, top, bottom, provider);
  } catch (...) {
    result = kFailed;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    chunk.state.store(result, std::memory_order_release);
  }
  done_.notify_all();
}

bool CellsAhead::Await(size_t k) {
  TakeAndFill(k, providers_.empty() ? nullptr : providers_[0].get());
  Chunk& chunk = chunks_[k];
  if (chunk.state.load(std::memory_order_acquire) == kTaken) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return chunk.state.load(std::memory_order_acquire) != kTaken; });
  }
  return chunk.state.load(std::memory_order_acquire) == kDone;
}

namespace {

struct Stopped {};

}  // namespace

void CellsAhead::Fill(Chunk& chunk, int32_t top, int32_t bottom, CellTextProvider* provider) {
  const model::Styles& styles = wb_.styles;
  const size_t n = size_t(bottom - top + 1) * cols_;
  chunk.cells.resize(n);
  if (provider) chunk.ends.resize(n);
  const bool anyMerge = !ws_.MergedAreas().empty();

  // The cells of rows row - 1, row and row + 1 over the range's columns and one more on either
  // side: what the border lines of a row's cells look at.
  const int32_t left = range_.left - 1, right = range_.right + 1;
  const size_t width = size_t(right - left + 1);
  std::vector<model::Cell> buffer(3 * width);
  model::Cell* above = buffer.data();
  model::Cell* here = above + width;
  model::Cell* below = here + width;
  ws_.GetRowCells(top - 1, left, right, above);
  ws_.GetRowCells(top, left, right, here);

  size_t i = 0;
  for (int32_t row = top; row <= bottom; ++row) {
    if (stop_.load(std::memory_order_relaxed)) throw Stopped{};
    ws_.GetRowCells(row + 1, left, right, below);
    auto styleAt = [&](int32_t r, int32_t c) {
      const model::Cell* cells = r == row ? here : r < row ? above : below;
      return cells[c - left].style;
    };
    for (int32_t col = range_.left; col <= range_.right; ++col, ++i) {
      const model::Cell& cell = here[col - left];
      CellAnswers& answers = chunk.cells[i];
      for (int32_t index = excel::xlDiagonalDown; index <= excel::xlEdgeRight; ++index) {
        const LineCode code = CellLineCode(styles, styleAt, row, col, index);
        answers.lines[index - excel::xlDiagonalDown] =
            code == kNoLine ? kNoLine16 : code < kUnknown16 ? uint16_t(code) : kUnknown16;
      }
      const model::Font* font = PlainCellFont(wb_, cell);
      answers.font = font ? uint32_t(font - fonts_) : kRichFont;
      answers.kind = kUnknownKind;
      if (!provider) continue;
      if (cell.type == model::CellType::Number) answers.kind = uint8_t(NumberKindOf(*provider, styles, cell));
      if (cell.stored) {
        if (anyMerge && ws_.MergeAreaAt(row, col)) {
          chunk.ends[i] = uint32_t(chunk.chars.size()) | kLeftOut;
          continue;
        }
        const std::u16string_view value = ws_.StringOf(cell);
        std::u16string text;
        if (value.size() < kMaxTextAhead)
          text = provider->DisplayText(wb_, cell, value, widths_[size_t(col - range_.left)]);
        if (value.size() >= kMaxTextAhead || text.size() >= kMaxTextAhead) {
          chunk.ends[i] = uint32_t(chunk.chars.size()) | kLeftOut;
          continue;
        }
        chunk.chars += text;
        if (chunk.chars.size() >= kLeftOut) throw std::length_error("texts too long");
      }
      chunk.ends[i] = uint32_t(chunk.chars.size());
    }
    model::Cell* done = above;
    above = here;
    here = below;
    below = done;
  }
}

}  // namespace qg::host
