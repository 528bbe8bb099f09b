// Cost of the host calls the table reader makes per cell. Each iteration walks 100,000 cells
// (1000 rows x 100 columns) the way the grid walk does; items_per_second gives cells per
// second (its inverse is the time per cell).
#include <benchmark/benchmark.h>

#include "host/excel/host.h"
#include "host/model/builder.h"

#include <string>
#include <vector>

namespace {

using qg::host::ExcelHost;

std::unique_ptr<qg::model::Workbook> Grid() {
  qg::model::WorkbookBuilder b;
  auto s = b.Sheet(u"Grid");
  for (int c = 1; c <= 100; c += 7) s.ColumnWidth(c, c, 30 + c);
  for (int r = 1; r <= 1000; r += 11) s.RowHeight(r, 20);
  s.HideColumns(50, 50).HideRows(500, 500);
  for (int r = 2; r <= 1000; r += 25) s.Merge("B" + std::to_string(r) + ":D" + std::to_string(r + 1));
  for (int r = 1; r <= 1000; r += 3) s.Value("A" + std::to_string(r), double(r));
  return b.Build();
}

struct Fixture {
  ExcelHost host{Grid()};
  CComPtr<excel::_Worksheet> ws{CComPtr<excel::_Worksheet>(host.Application()->GetActiveSheet().p())};
  CComPtr<excel::Range> area{ws->GetRange(_variant_t(u"A1:CV1000"))};
};

// Item, Width, Height; for visible cells also MergeArea, Address, Left, Top and the merge
// area's Address, Width and Height.
void BM_GeometryPerCell(benchmark::State& state) {
  Fixture f;
  double sink = 0;
  for (auto _ : state) {
    for (long r = 1; r <= 1000; ++r) {
      for (long c = 1; c <= 100; ++c) {
        CComPtr<excel::Range> cell = f.area->GetItem(_variant_t(r), _variant_t(c));
        double w = cell->GetWidth();
        double h = cell->GetHeight();
        if (w < 1e-6 || h < 1e-6) continue;
        CComPtr<excel::Range> merge = cell->GetMergeArea();
        _bstr_t a = cell->GetAddress(_variant_t(true), _variant_t(true), excel::xlA1);
        sink += double(cell->GetLeft()) + double(cell->GetTop());
        _bstr_t m = merge->GetAddress(_variant_t(true), _variant_t(true), excel::xlA1);
        sink += double(merge->GetWidth()) + double(merge->GetHeight()) + a.length() + m.length();
      }
    }
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_GeometryPerCell)->Unit(benchmark::kMillisecond);

// The hidden-cell path alone: Item, Width, Height.
void BM_ItemWidthHeight(benchmark::State& state) {
  Fixture f;
  double sink = 0;
  for (auto _ : state) {
    for (long r = 1; r <= 1000; ++r)
      for (long c = 1; c <= 100; ++c) {
        CComPtr<excel::Range> cell = f.area->GetItem(_variant_t(r), _variant_t(c));
        sink += double(cell->GetWidth()) + double(cell->GetHeight());
      }
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ItemWidthHeight)->Unit(benchmark::kMillisecond);

// Text, Value and the font of a cell (the text side of the walk).
void BM_TextValueFont(benchmark::State& state) {
  Fixture f;
  size_t sink = 0;
  for (auto _ : state) {
    for (long r = 1; r <= 1000; ++r)
      for (long c = 1; c <= 100; ++c) {
        CComPtr<excel::Range> cell = f.area->GetItem(_variant_t(r), _variant_t(c));
        _variant_t t = cell->GetText();
        _variant_t v = cell->GetValue();
        CComPtr<excel::Font> font = cell->GetFont();
        _variant_t b = font->GetBold();
        _variant_t n = font->GetName();
        sink += t.vt + v.vt + b.vt + n.vt;
      }
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_TextValueFont)->Unit(benchmark::kMillisecond);

// A styled sheet of 300 x 100 stored cells with lines, fonts and number formats.
std::unique_ptr<qg::model::Workbook> StyledGrid() {
  qg::model::WorkbookBuilder b;
  std::vector<uint32_t> styles;
  for (int k = 0; k < 8; ++k) {
    qg::model::StyleSpec s;
    if (k % 2) s.border.bottom.style = qg::model::BorderStyle::Thin;
    if (k % 3 == 0) s.border.left.style = qg::model::BorderStyle::Thick;
    s.font.bold = k % 4 == 1;
    s.numberFormat = k % 2 ? u"#,##0.00" : u"General";
    styles.push_back(b.Style(s));
  }
  auto s = b.Sheet(u"Grid");
  for (int r = 1; r <= 300; ++r)
    for (int c = 1; c <= 100; ++c) {
      std::string a;
      for (int x = c; x > 0; x = (x - 1) / 26) a.insert(a.begin(), char('A' + (x - 1) % 26));
      a += std::to_string(r);
      s.Value(a, r * 1.5 + c).Style(a, styles[size_t((r + c) % 8)]);
    }
  return b.Build();
}

// What the table reader asks of every cell (text, value, alignment, font, fill, six borders),
// one call at a time (0) or over a fixed model (1), where the host works the sheet out ahead.
void BM_ReaderCellWalk(benchmark::State& state) {
  const bool fixed = state.range(0) != 0;
  double sink = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ExcelHost host(StyledGrid());
    CComPtr<excel::_Worksheet> ws(CComPtr<excel::_Worksheet>(host.Application()->GetActiveSheet().p()));
    CComPtr<excel::Range> cells = ws->GetCells();
    state.ResumeTiming();
    if (fixed) host.SetModelFixed(true);
    for (long r = 1; r <= 300; ++r)
      for (long c = 1; c <= 100; ++c) {
        CComPtr<excel::Range> cell = cells->GetItem(_variant_t(r), _variant_t(c));
        sink += double(cell->GetWidth()) + double(cell->GetHeight()) + double(cell->GetLeft()) + double(cell->GetTop());
        _variant_t t = cell->GetText(), v = cell->GetValue(), h = cell->GetHorizontalAlignment(), w = cell->GetWrapText();
        CComPtr<excel::Font> font = cell->GetFont();
        _variant_t n = font->GetName(), b = font->GetBold(), z = font->GetSize();
        CComPtr<excel::Interior> interior = cell->GetInterior();
        _variant_t p = interior->GetPattern(), k = interior->GetColor();
        CComPtr<excel::Borders> borders = cell->GetBorders();
        for (long i = excel::xlDiagonalDown; i <= excel::xlEdgeRight; ++i) {
          CComPtr<excel::Border> border = borders->GetItem(i);
          _variant_t style = border->GetLineStyle(), weight = border->GetWeight();
          sink += style.vt + weight.vt;
        }
        sink += t.vt + v.vt + h.vt + w.vt + n.vt + b.vt + z.vt + p.vt + k.vt;
      }
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * 30000);
}
BENCHMARK(BM_ReaderCellWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
