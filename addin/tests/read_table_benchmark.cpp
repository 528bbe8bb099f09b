// Cost of the table reader per cell over the Excel stand-in: an area read whole through
// RunImport, the records sent to a companion window in this process that drops them.
//
//   BM_ReadTableBlank   a sheet of empty cells (values only in the corners): the grid walk and
//                       every reader over cells of the default style.
//   BM_ReadTableStyled  a sheet as people make them: a header row, numbers with number formats,
//                       dates, percentages, texts, thin borders, banded fills, column widths of
//                       their own, a few merged cells and one conditional format over a column.
//   BM_StyledModelMemory  the bytes the host's model of the styled sheet takes per cell.
//
// The counter us_per_cell is the wall time per cell of one import.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "addin/xqg_addin.h"
#include "host/excel/host.h"
#include "host/model/builder.h"
#include "link/messages.h"
#include "options/registry.h"
#include "platform/mfc/scripted_driver.h"
#include "platform/win/registry.h"
#include "platform/win/window.h"

namespace {

namespace fs = std::filesystem;
using namespace qg::model;

LRESULT DroppingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA || msg == WM_TABLE_SIZE || msg == WM_COMPANION_SIGNAL) return 0;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::unique_ptr<Workbook> BlankSheet(int rows, int columns) {
  WorkbookBuilder b;
  auto s = b.Sheet(u"Sheet1");
  // Values in the first and last cells: the used range is the whole area, and trimming keeps it.
  s.Value("A1", 1.0);
  s.Value(FormatCellRef({rows, columns}), 2.0);
  return b.Build();
}

// A sheet of rows x columns (columns >= 8): row 1 a header; then per row an id, a name, a
// category, an amount (#,##0.00), a share (0.0%), a date (yyyy-mm-dd), a count and further
// amounts; thin borders everywhere, every other row filled, a merged note every 50 rows, and
// amounts over 500 in column D filled red by a cell-value condition.
std::unique_ptr<Workbook> StyledSheet(int rows, int columns) {
  WorkbookBuilder b;
  auto s = b.Sheet(u"Data");
  Worksheet& ws = s.sheet();

  BorderLine thin{BorderStyle::Thin, Color::Automatic()};
  Border grid{thin, thin, thin, thin, {}, false, false};
  Fill band{xlc::xlPatternSolid, Color::FromRgb(MakeRgb(0xDD, 0xEB, 0xF7)), Color::Automatic(), {}, 0};

  StyleSpec header;
  header.font.bold = true;
  header.fill = {xlc::xlPatternSolid, Color::FromRgb(MakeRgb(0xD9, 0xD9, 0xD9)), Color::Automatic(), {}, 0};
  header.border = grid;
  header.border.bottom.style = BorderStyle::Medium;
  header.alignment.horizontal = xlc::xlCenter;
  header.alignment.wrapText = true;
  const uint32_t headerStyle = b.Style(header);

  // Per column kind: the plain style and the banded one.
  auto pair = [&](StyleSpec spec) {
    spec.border = grid;
    uint32_t plain = b.Style(spec);
    spec.fill = band;
    return std::pair<uint32_t, uint32_t>(plain, b.Style(spec));
  };
  StyleSpec idSpec;
  idSpec.numberFormat = u"0";
  idSpec.alignment.horizontal = xlc::xlCenter;
  StyleSpec textSpec;
  textSpec.alignment.indent = 1;
  StyleSpec amountSpec;
  amountSpec.numberFormat = u"#,##0.00";
  StyleSpec shareSpec;
  shareSpec.numberFormat = u"0.0%";
  shareSpec.font.italic = true;
  StyleSpec dateSpec;
  dateSpec.numberFormat = u"yyyy-mm-dd";
  StyleSpec countSpec;
  countSpec.numberFormat = u"General";
  countSpec.font.color = Color::FromRgb(MakeRgb(0x1F, 0x4E, 0x79));
  const auto idStyle = pair(idSpec), textStyle = pair(textSpec), amountStyle = pair(amountSpec),
             shareStyle = pair(shareSpec), dateStyle = pair(dateSpec), countStyle = pair(countSpec);

  // Column widths as a saved file has them: one run per column.
  for (int c = 1; c <= columns; ++c) s.ColumnWidth(c, c, c == 2 ? 90.0 : 48.0 + (c % 5) * 6.0);
  s.RowHeight(1, 30.0);

  const char16_t* categories[] = {u"North", u"South", u"East", u"West", u"Central", u"Export", u"Online"};
  for (int c = 1; c <= columns; ++c) {
    std::u16string title = u"Column " + Ascii(ColumnLetters(c));
    ws.SetString(1, c, title);
    ws.SetStyle(1, c, headerStyle);
  }
  for (int r = 2; r <= rows; ++r) {
    const bool banded = r % 2 == 0;
    auto style = [&](const std::pair<uint32_t, uint32_t>& p) { return banded ? p.second : p.first; };
    for (int c = 1; c <= columns; ++c) {
      switch (c <= 7 ? c : 4 + c % 4) {
        case 1:
          ws.SetNumber(r, c, r - 1);
          ws.SetStyle(r, c, style(idStyle));
          break;
        case 2:
          ws.SetString(r, c, u"Item " + Ascii(std::to_string(r - 1)));
          ws.SetStyle(r, c, style(textStyle));
          break;
        case 3:
          ws.SetString(r, c, categories[r % 7]);
          ws.SetStyle(r, c, style(textStyle));
          break;
        case 4:
          ws.SetNumber(r, c, (r * 7919 + c * 104729) % 100000 / 100.0);
          ws.SetStyle(r, c, style(amountStyle));
          break;
        case 5:
          ws.SetNumber(r, c, ((r * 31 + c) % 1000) / 1000.0);
          ws.SetStyle(r, c, style(shareStyle));
          break;
        case 6:
          ws.SetNumber(r, c, 44927 + (r * 3 + c) % 730);
          ws.SetStyle(r, c, style(dateStyle));
          break;
        default:
          ws.SetNumber(r, c, (r * 13 + c * 7) % 997);
          ws.SetStyle(r, c, style(countStyle));
          break;
      }
    }
  }
  for (int r = 50; r + 1 <= rows; r += 50) s.Merge("B" + std::to_string(r) + ":C" + std::to_string(r + 1));

  ConditionalRule rule;
  rule.type = xlc::xlCellValue;
  rule.ruleType = "cellIs";
  rule.op = xlc::xlGreater;
  rule.formulas = {u"=500"};
  DifferentialFormat look;
  look.fill.color = Color::FromRgb(MakeRgb(0xFF, 0xC7, 0xCE));
  look.font.color = Color::FromRgb(MakeRgb(0x9C, 0x00, 0x06));
  s.Condition("D2:D" + std::to_string(rows), rule, look);
  ws.Compact();
  return b.Build();
}

// A private runtime folder, registry and UI driver, and a companion window that drops every
// record.
class Sandbox {
 public:
  Sandbox() : m_dir(fs::temp_directory_path() / ("qg-bench-" + std::to_string(getpid()))) {
    fs::create_directories(m_dir / "run");
    fs::permissions(m_dir / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
    RegSetDatabasePath((m_dir / "registry.sqlite3").string());
    CRegistry::SetRegistryKey(HKEY_CURRENT_USER, kCompanyKey);
    m_guard = std::make_unique<CUiDriverGuard>(m_ui);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DroppingProc;
    wc.lpszClassName = u"BenchCompanion";
    RegisterClassW(&wc);
    m_companion = CreateWindowExW(0, wc.lpszClassName, kCompanionWindowCaption, 0, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
  }
  ~Sandbox() {
    DestroyWindow(m_companion);
    m_guard.reset();
    RegSetDatabasePath("");
    fs::remove_all(m_dir);
  }

 private:
  fs::path m_dir;
  CScriptedUiDriver m_ui;
  std::unique_ptr<CUiDriverGuard> m_guard;
  HWND m_companion = nullptr;
};

void RunImports(benchmark::State& state, std::unique_ptr<Workbook> workbook) {
  const int64_t cells = state.range(0) * state.range(1);
  Sandbox sandbox;
  qg::host::ExcelHost host(std::move(workbook));
  auto* addin = new CXQGAddin;
  addin->AddRef();
  addin->InitApp(host.Application());
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    LONG rc = addin->RunImport(FALSE);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != 0) state.SkipWithError("import failed");
  }
  state.SetItemsProcessed(state.iterations() * cells);
  state.counters["us_per_cell"] = seconds * 1e6 / double(state.iterations() * cells);
  state.counters["calls_per_cell"] = double(host.TotalCalls()) / double(state.iterations() * cells);
  addin->UninitApp();
  addin->Release();
}

void BM_ReadTableBlank(benchmark::State& state) {
  RunImports(state, BlankSheet(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_ReadTableBlank)->Args({1000, 100})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadTableStyled(benchmark::State& state) {
  RunImports(state, StyledSheet(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_ReadTableStyled)->Args({1000, 100})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadTableStyled)->Args({10000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
// Small areas, for instruction counts under a profiler: the difference of the two is the cost
// of 10,000 cells without the one-time costs (fonts, formats, the sheet's setup).
BENCHMARK(BM_ReadTableStyled)->Args({100, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadTableStyled)->Args({200, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadTableBlank)->Args({100, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadTableBlank)->Args({200, 100})->Unit(benchmark::kMillisecond)->Iterations(1);

// Resident bytes of this process (from /proc/self/statm).
size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * size_t(sysconf(_SC_PAGESIZE));
}

// Heap bytes in use (malloc's own count: not fooled by memory freed earlier and reused).
size_t HeapBytes() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Run it first or alone: RSS only grows by what the process did not hold before.
void BM_StyledModelMemory(benchmark::State& state) {
  const int64_t cells = state.range(0) * state.range(1);
  double rssPerCell = 0, heapPerCell = 0, sheetPerCell = 0, stringsPerCell = 0;
  for (auto _ : state) {
    const size_t rss = ResidentBytes(), heap = HeapBytes();
    auto wb = StyledSheet(int(state.range(0)), int(state.range(1)));
    rssPerCell = double(ResidentBytes() - rss) / double(cells);
    heapPerCell = double(HeapBytes() - heap) / double(cells);
    sheetPerCell = double(wb->Sheet(0).MemoryBytes()) / double(cells);
    stringsPerCell = double(wb->strings.MemoryBytes()) / double(cells);
    benchmark::DoNotOptimize(wb.get());
  }
  state.counters["rss_bytes_per_cell"] = rssPerCell;
  state.counters["heap_bytes_per_cell"] = heapPerCell;
  state.counters["sheet_bytes_per_cell"] = sheetPerCell;
  state.counters["string_bytes_per_cell"] = stringsPerCell;
}
BENCHMARK(BM_StyledModelMemory)->Args({10000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
