// What a conversion costs: in one process (the add-in over the Excel stand-in, the companion
// window here, the DXF), and the link across two processes (records sent with SendMessageW to a
// `quillgrid companion` in another process, which writes a drawing at every IMPORT_DONE).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/convert_run.h"
#include "app/tests/process.h"
#include "companion/tests/send_import.h"
#include "host/model/builder.h"
#include "platform/mfc/scripted_driver.h"

namespace {

namespace fs = std::filesystem;

// A private message directory, registry and home, set before the first window.
const fs::path& Root() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "qg-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    const fs::path r = pattern;
    fs::create_directories(r / "run");
    ::chmod((r / "run").c_str(), 0700);
    fs::create_directories(r / "home" / "Documents");
    ::setenv("XDG_RUNTIME_DIR", (r / "run").c_str(), 1);
    ::setenv("HOME", (r / "home").c_str(), 1);
    ::setenv("QUILLGRID_REGISTRY", (r / "registry.sqlite3").c_str(), 1);
    static const std::string* const kept = new std::string(r.string());  // outlives `root`
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(*kept, ec);
    });
    return r;
  }();
  return root;
}

std::unique_ptr<qg::model::Workbook> Table(int rows, int columns) {
  qg::model::WorkbookBuilder b(u"Bench.xlsx");
  auto sheet = b.Sheet(u"Sheet1");
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c) {
      const std::string cell = qg::model::FormatCellRef({r, c});
      if (c == 1)
        sheet.Value(cell, u"row label");
      else
        sheet.Value(cell, double(r * c));
    }
  return b.Build();
}

void BM_ConvertInProcess(benchmark::State& state) {
  const fs::path& root = Root();
  CScriptedUiDriver ui;
  CUiDriverGuard guard(ui);
  const int rows = int(state.range(0)), columns = 20;
  qg_app::ConvertRequest request;
  request.dxfPath = (root / "bench.dxf").string();
  for (auto _ : state) {
    state.PauseTiming();
    auto book = Table(rows, columns);
    state.ResumeTiming();
    const auto out = qg_app::RunConvert(std::move(book), request);
    if (out.exitCode != 0) state.SkipWithError(out.error.c_str());
  }
  state.SetItemsProcessed(state.iterations() * rows * columns);
  state.counters["cells"] = rows * columns;
}
BENCHMARK(BM_ConvertInProcess)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_RecordsToAnotherProcess(benchmark::State& state) {
  const fs::path& root = Root();
  auto companion = qg::test::Spawn({QG_QUILLGRID_EXE, "companion", "-o", (root / "link.dxf").string()},
                                   (root / "companion").string());
  HWND window = nullptr;
  if (!qg::test::WaitUntil([&] { return (window = FindWindowW(nullptr, kCompanionWindowCaption)) != nullptr; })) {
    state.SkipWithError("the companion did not start");
    return;
  }
  const int rows = int(state.range(0)), columns = 20;
  std::vector<double> heights(rows, 15), widths(columns, 48);
  const auto cells = qg::companion::test::Grid(heights, widths);
  for (auto _ : state) qg::companion::test::SendImport(window, rows, columns, cells);
  state.SetItemsProcessed(state.iterations() * rows * columns);
  state.SetBytesProcessed(state.iterations() * rows * columns * std::int64_t(kCellRecordSize));
  ::kill(companion.pid, SIGTERM);
  qg::test::Wait(companion);
}
BENCHMARK(BM_RecordsToAnotherProcess)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
