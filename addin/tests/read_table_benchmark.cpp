// Cost of the table reader per cell over the Excel stand-in: a 1,000 x 100 area read whole, the
// records sent to a companion window in this process.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "addin/xqg_addin.h"
#include "host/excel/host.h"
#include "host/model/builder.h"
#include "link/messages.h"
#include "options/registry.h"
#include "platform/mfc/scripted_driver.h"
#include "platform/win/registry.h"
#include "platform/win/window.h"

namespace {

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA || msg == WM_TABLE_SIZE || msg == WM_COMPANION_SIGNAL) return 0;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::unique_ptr<qg::model::Workbook> Sheet(int rows, int columns, bool withValues) {
  qg::model::WorkbookBuilder b;
  auto s = b.Sheet(u"Sheet1");
  // Values in the first and last cells: the used range is the whole area, and trimming keeps it.
  s.Value("A1", 1.0);
  s.Value(qg::model::FormatCellRef({rows, columns}), 2.0);
  if (withValues)
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= columns; ++c) s.Value(qg::model::FormatCellRef({r, c}), r + c * 0.5);
  return b.Build();
}

void BM_ReadTableGeometry(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("qg-bench-" + std::to_string(getpid()));
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  RegSetDatabasePath((dir / "registry.sqlite3").string());
  CRegistry::SetRegistryKey(HKEY_CURRENT_USER, kCompanyKey);
  CScriptedUiDriver ui;
  CUiDriverGuard guard(ui);

  WNDCLASSW wc{};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = u"BenchCompanion";
  RegisterClassW(&wc);
  HWND companion = CreateWindowExW(0, wc.lpszClassName, kCompanionWindowCaption, 0, 0, 0, 0, 0, nullptr, nullptr,
                                   nullptr, nullptr);

  const int rows = static_cast<int>(state.range(0)), columns = static_cast<int>(state.range(1));
  qg::host::ExcelHost host(Sheet(rows, columns, false));
  auto* addin = new CXQGAddin;
  addin->AddRef();
  addin->InitApp(host.Application());
  for (auto _ : state) {
    LONG rc = addin->RunImport(FALSE);
    if (rc != 0) state.SkipWithError("import failed");
  }
  state.SetItemsProcessed(state.iterations() * rows * columns);
  addin->UninitApp();
  addin->Release();
  DestroyWindow(companion);
  RegSetDatabasePath("");
  fs::remove_all(dir);
}
BENCHMARK(BM_ReadTableGeometry)->Args({1000, 100})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
