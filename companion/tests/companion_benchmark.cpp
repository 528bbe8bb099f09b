// Speed and memory of the companion's steps.
//
// BM_Session, BM_BuildDrawing and BM_DxfText time each step on a 200 x 20 table with borders and
// texts on every cell. BM_Import/N runs a whole import of N styled cells once: records generated
// one by one into a single buffer and handed to the session as the window procedure would, then
// the drawing, then the DXF written to a file. It reports nanoseconds per cell of each step, the
// heap bytes per cell the session and the drawing hold, and the peak resident size. For the peak
// of one size alone run it in a process of its own, e.g.
//   /usr/bin/time -v companion_benchmark --benchmark_filter=BM_Import/1000000
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "companion/build.h"
#include "companion/dxf_writer.h"
#include "records.h"

namespace qg::companion {
namespace {

using namespace test;

std::vector<LinkMessage> Import(int rows, int cols) {
  std::vector<double> h(rows, 15), w(cols, 48);
  auto cells = Grid(h, w);
  std::vector<LinkMessage> m;
  m.push_back(TableSize(rows, cols));
  int k = 0;
  for (auto& c : cells) {
    for (BorderEdge* e : {&c->edgeLeft, &c->edgeTop, &c->edgeRight, &c->edgeBottom})
      *e = BorderEdge{1, 2, 0, 0, {}};
    SetField(c->szText, u"cell " + std::u16string(1, char16_t(u'A' + k++ % 26)));
    m.push_back(Record(*c));
  }
  m.push_back(Signal(1));
  return m;
}

void BM_Session(benchmark::State& state) {
  const auto msgs = Import(200, 20);
  for (auto _ : state) {
    CompanionSession s;
    for (const auto& m : msgs) s.HandleMessage(m);
    benchmark::DoNotOptimize(s.Tables().size());
  }
  state.SetItemsProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_Session);

void BM_BuildDrawing(benchmark::State& state) {
  CompanionSession s;
  for (const auto& m : Import(200, 20)) s.HandleMessage(m);
  for (auto _ : state) benchmark::DoNotOptimize(BuildDrawing(s, DrawingOptions{}).blocks.size());
  state.SetItemsProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_BuildDrawing);

void BM_DxfText(benchmark::State& state) {
  CompanionSession s;
  for (const auto& m : Import(200, 20)) s.HandleMessage(m);
  const Drawing d = BuildDrawing(s, DrawingOptions{});
  for (auto _ : state) benchmark::DoNotOptimize(DxfText(d).size());
  state.SetItemsProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_DxfText);

// ----- a whole import of a styled sheet ----------------------------------------------------

// Writes the text of one cell into a zeroed field, terminator included; returns its length.
template <std::size_t N>
void PutText(WCHAR (&field)[N], std::u16string_view s, std::size_t* previous) {
  const std::size_t n = std::min(s.size(), N - 1);
  std::memcpy(field, s.data(), n * 2);
  for (std::size_t k = n; k < *previous; ++k) field[k] = 0;
  *previous = n;
}

// The cells of a styled sheet of `cols` columns, one record at a time: a bold, filled and merged
// title row, a bold header row with thick bottom borders, then data rows with thin borders, every
// third row filled, numbers right-aligned, words left, some wrapped two-line texts with font runs,
// some cells red.
class StyledSheet {
 public:
  StyledSheet(int rows, int cols) : m_rows(rows), m_cols(cols), m_cell(MakeCell(0, 0, 48, 15)) {}

  int Rows() const { return m_rows; }
  int Columns() const { return m_cols; }

  // The record of cell (i, j).
  const CellRecord& At(int i, int j) {
    CellRecord& r = *m_cell;
    const double w = j == 0 ? 72 : 48, h = i == 0 ? 20 : 15;
    r.dLeft = j == 0 ? 0 : 72 + (j - 1) * 48.0;
    r.dTop = i == 0 ? 0 : 20 + (i - 1) * 15.0;
    r.dWidth = w;
    r.dHeight = h;
    r.dMergeWidth = i == 0 && j < 4 ? 72 + 3 * 48 : w;  // A1:D1 merged
    r.dMergeHeight = h;
    const bool title = i == 0, header = i == 1, number = !title && !header && j % 2 == 1;
    r.bBold = title || header;
    r.nHAlign = title ? -4108 : number ? -4152 : -4131;
    r.nVAlign = -4107;
    const bool band = !title && !header && i % 3 == 0;
    r.nFillColorIndex = title ? 37 : band ? 15 : -4142;
    r.crFillColor = title ? 0x00F0CC99 : band ? 0x00E0E0E0 : 0x00FFFFFF;
    r.crFontColor = !title && !header && j == 3 && i % 7 == 0 ? 0x000000FF : 0;
    const BorderEdge thin{1, 2, 0, 0, {}}, thick{1, -4138, 0, 0, {}};
    r.edgeLeft = r.edgeRight = r.edgeTop = thin;
    r.edgeBottom = header ? thick : thin;
    const bool wrapped = !title && !header && j == 2 && i % 5 == 0;
    r.bWrapText = wrapped;
    std::u16string text;
    if (title) {
      text = j == 0 ? u"Quarterly figures" : u"";
    } else if (header) {
      text = u"Column " + Number(j);
    } else if (number) {
      text = Number(i * 37 + j * 11) + u"." + Number(i % 100);
    } else if (wrapped) {
      text = u"Item " + Number(i) + u"\nsecond line";
    } else {
      text = kWords[(i + j) % 8];
    }
    PutText(r.szText, text, &m_textLen);
    PutText(r.szFontRuns, wrapped ? u"Calibri|b1|i0|s0|3:Calibri|b0|i0|s0|30" : u"", &m_runsLen);
    return r;
  }

 private:
  static std::u16string Number(long v) {
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
  }
  static constexpr std::u16string_view kWords[8] = {u"North", u"South", u"East", u"West",
                                                    u"Total", u"Pending", u"Done", u"n/a"};
  int m_rows, m_cols;
  std::unique_ptr<CellRecord> m_cell;
  std::size_t m_textLen = 0, m_runsLen = 0;
};

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

std::size_t HeapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

double PeakRssMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024;
}

void BM_Import(benchmark::State& state) {
  const int cells = int(state.range(0)), cols = 20, rows = cells / cols;
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("qg_companion_benchmark_" + std::to_string(::getpid()) + ".dxf"))
                               .string();
  double tGen = 0, tSession = 0, tBuild = 0, tDxf = 0, sessionBytes = 0, drawingBytes = 0;
  double dxfBytes = 0;
  for (auto _ : state) {
    StyledSheet sheet(rows, cols);
    // The cost of making the records alone, taken off the session's time below.
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) benchmark::DoNotOptimize(sheet.At(i, j).dLeft);
    tGen += Seconds(t0);

    const std::size_t heap0 = HeapInUse();
    t0 = std::chrono::steady_clock::now();
    CompanionSession s;
    s.OnTableSize(rows, cols);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) s.OnRecord(&sheet.At(i, j), sizeof(CellRecord));
    s.OnSignal(1);
    tSession += Seconds(t0);
    const std::size_t heap1 = HeapInUse();
    sessionBytes += double(heap1) - double(heap0);

    t0 = std::chrono::steady_clock::now();
    const Drawing d = BuildDrawing(s, DrawingOptions{});
    tBuild += Seconds(t0);
    drawingBytes += double(HeapInUse()) - double(heap1);

    t0 = std::chrono::steady_clock::now();
    std::string error;
    if (!WriteDxf(d, path, &error)) state.SkipWithError(error.c_str());
    tDxf += Seconds(t0);
    dxfBytes += double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
  }
  const double n = double(state.iterations()) * cells;
  state.counters["gen_ns"] = tGen / n * 1e9;
  state.counters["session_ns"] = (tSession - tGen) / n * 1e9;
  state.counters["build_ns"] = tBuild / n * 1e9;
  state.counters["dxf_ns"] = tDxf / n * 1e9;
  state.counters["session_B"] = sessionBytes / n;
  state.counters["drawing_B"] = drawingBytes / n;
  state.counters["dxf_file_B"] = dxfBytes / n;
  state.counters["peak_rss_MiB"] = PeakRssMiB();
  state.SetItemsProcessed(std::int64_t(n));
}
BENCHMARK(BM_Import)->Arg(4000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// ----- the sender's share ------------------------------------------------------------------

// Busy for about `ns` nanoseconds: the add-in reading the next cell. Returns the time it took.
double Busy(double ns) {
  const auto t0 = std::chrono::steady_clock::now();
  double s = 0;
  while ((s = Seconds(t0)) * 1e9 < ns) {
  }
  return s;
}

// 100,000 styled cells sent as the window procedure receives them, with `gap` nanoseconds of the
// add-in's own work before each: range(0) 0 copies each record into a message of its own and
// hands it to the session, 1 hands the session the sender's bytes (as the window does), 2 sends
// nothing (the making of the records and the clock alone, to be taken off the others).
// sender_ns is what the companion costs the sending thread per record beyond the gap.
void BM_Send(benchmark::State& state) {
  const int mode = int(state.range(0));
  const double gap = double(state.range(1));
  const int cols = 20, rows = 5000, cells = rows * cols;
  double tSend = 0, tGap = 0;
  for (auto _ : state) {
    StyledSheet sheet(rows, cols);
    CompanionSession s;
    s.HandleMessage(LinkMessageView(WM_TABLE_SIZE, rows, cols));
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < cols; ++j) {
        const CellRecord& r = sheet.At(i, j);
        tGap += Busy(gap);
        const LinkMessageView view(kLinkCopyDataMessage, 0, 0,
                                   reinterpret_cast<const std::uint8_t*>(&r), sizeof r);
        if (mode == 2) {
          benchmark::DoNotOptimize(view.bytes);
        } else if (mode == 0) {
          LinkMessage m{view.id, 0, 0, {view.bytes, view.bytes + view.size}};
          s.HandleMessage(m);
        } else {
          s.HandleMessage(view);
        }
      }
    }
    tSend += Seconds(t0);
    if (mode != 2 && (s.Tables().empty() || !s.Tables()[0].IsComplete()))
      state.SkipWithError("cells lost");
  }
  const double n = double(state.iterations()) * cells;
  // The records' making (StyledSheet::At) is counted in; BM_Import's gen_ns tells its share.
  state.counters["sender_ns"] = (tSend - tGap) / n * 1e9;
}
BENCHMARK(BM_Send)
    ->ArgsProduct({{0, 1, 2}, {0, 3000}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qg::companion
