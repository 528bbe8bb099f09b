// Costs of the framework on the import's hot paths: formatting texts and numbers, and one
// progress step per cell with each UI driver.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/scripted_driver.h"
#include "platform/mfc/terminal_driver.h"

namespace {

void BM_FormatTableSize(benchmark::State& state) {
  CString s;
  int n = 0;
  for (auto _ : state) {
    s.Format(u"Table Size: %d rows X %d columns", ++n, 12);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FormatTableSize);

void BM_FormatReal(benchmark::State& state) {
  CString s;
  double v = 0.1;
  for (auto _ : state) {
    s.Format(u"%g", v);
    v += 0.37;
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FormatReal);

void BM_FormatErrorMessage(benchmark::State& state) {
  const CString description(u"Unknown error 0x800A03EC");
  CString s;
  for (auto _ : state) {
    s.Format(u"Tarvo Quillgrid Error: %s, %d, %d, %d, %d", description, 250, -1, 7, 3);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FormatErrorMessage);

// One StepIt per cell, as the table reader does, in a shown window.
template <class Driver>
void StepCells(benchmark::State& state, Driver& driver) {
  CUiDriverGuard installed(driver);
  CWnd dlg;
  dlg.CreateModelWindow(u"#32770", u"");
  CProgressCtrl bar;
  bar.CreateControl(u"msctls_progress32", u"", WS_VISIBLE, 0, 0, 1, 1, &dlg, 201);
  dlg.ShowWindow(SW_SHOW);
  bar.SetRange32(0, 1 << 30);
  bar.SetStep(1);
  for (auto _ : state) bar.StepIt();
}

void BM_StepItTerminalNotATerminal(benchmark::State& state) {
  CTerminalUiDriver t(stderr, stdin, false, false);
  StepCells(state, t);
}
BENCHMARK(BM_StepItTerminalNotATerminal);

void BM_StepItTerminalDrawing(benchmark::State& state) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  CTerminalUiDriver t(sink, stdin, true, false);
  StepCells(state, t);
  std::fclose(sink);
}
BENCHMARK(BM_StepItTerminalDrawing);

}  // namespace
