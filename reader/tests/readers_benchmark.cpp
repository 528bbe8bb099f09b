// Costs of the per-cell readers over the Excel stand-in, beside the cost of reading a cell's
// geometry, and of the parts that need no Excel.
#include <benchmark/benchmark.h>

#include <cstring>

#include "host/excel/host.h"
#include "host/model/builder.h"
#include "reader/cell_readers.h"
#include "reader/formula_rewrite.h"

namespace {

using qg::model::Font;
using qg::model::RunSpec;
using qg::model::WorkbookBuilder;

struct Book {
  explicit Book(WorkbookBuilder& b) : host(b.Build()) {
    app = host.Application();
    book = app->GetActiveWorkbook();
    CComPtr<IDispatch> d = app->GetActiveSheet();
    sheet = CComPtr<excel::_Worksheet>(d);
  }
  qg::host::ExcelHost host;
  CComPtr<excel::_Application> app;
  CComPtr<excel::_Workbook> book;
  CComPtr<excel::_Worksheet> sheet;
};

std::unique_ptr<Book> MakeBook() {
  WorkbookBuilder b;
  qg::model::StyleSpec spec;
  spec.font.name = u"Arial";
  spec.font.bold = true;
  spec.fill.pattern = excel::xlPatternSolid;
  spec.fill.color = qg::model::Color::FromRgb(0x00FFFF);
  spec.border.bottom.style = qg::model::BorderStyle::Thin;
  const uint32_t style = b.Style(spec);
  std::vector<RunSpec> runs;
  for (int i = 0; i < 20; ++i) {
    Font f;
    f.name = u"Arial";
    f.bold = i % 2 == 1;
    runs.push_back(RunSpec{1, f});
  }
  qg::model::ConditionalRule rule;
  rule.type = excel::xlCellValue;
  rule.op = excel::xlGreater;
  rule.formulas = {u"=B1"};
  qg::model::DifferentialFormat look;
  look.fill.color = qg::model::Color::FromRgb(0x0000FF);
  b.Sheet(u"Sheet1")
      .Value("A1", u"Total {net}")
      .Style("A1", style)
      .Rich("A2", std::u16string(20, u'x'), runs)
      .Value("A3", 7.0)
      .Value("B3", 5.0)
      .Condition("A3:A9", rule, look);
  return std::make_unique<Book>(b);
}

CComPtr<excel::Range> Cell(Book& book, const char16_t* address) { return book.sheet->GetRange(_variant_t(address)); }

// What the table reader pays for a cell's geometry: width, height, left and top.
void BM_Geometry(benchmark::State& state) {
  auto book = MakeBook();
  CComPtr<excel::Range> cell = Cell(*book, u"A1");
  for (auto _ : state) {
    double sum = static_cast<double>(cell->GetWidth()) + static_cast<double>(cell->GetHeight()) +
                 static_cast<double>(cell->GetLeft()) + static_cast<double>(cell->GetTop());
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Geometry);

void BM_FontOneFont(benchmark::State& state) {
  auto book = MakeBook();
  CComPtr<excel::Range> cell = Cell(*book, u"A1");
  CComPtr<excel::Font> font = cell->GetFont();
  CellRecord record;
  std::memset(&record, 0, sizeof record);
  for (auto _ : state) {
    ReadCellFont(nullptr, record, font, cell, TRUE);
    benchmark::DoNotOptimize(record.bBold);
  }
}
BENCHMARK(BM_FontOneFont);

void BM_FontRich20(benchmark::State& state) {
  auto book = MakeBook();
  CComPtr<excel::Range> cell = Cell(*book, u"A2");
  CComPtr<excel::Font> font = cell->GetFont();
  CellRecord record;
  for (auto _ : state) {
    std::memset(&record, 0, sizeof record);
    ReadCellFont(nullptr, record, font, cell, TRUE);
    benchmark::DoNotOptimize(record.szFontRuns[0]);
  }
}
BENCHMARK(BM_FontRich20);

void BM_TextAndAlignment(benchmark::State& state) {
  auto book = MakeBook();
  CComPtr<excel::Range> cell = Cell(*book, u"A1");
  CellRecord record;
  for (auto _ : state) {
    std::memset(&record, 0, sizeof record);
    VARTYPE type;
    int length;
    ReadCellText(nullptr, record, cell, 1, &type, &length);
    ReadCellAlignment(record, cell, length, type);
    benchmark::DoNotOptimize(record.nHAlign);
  }
}
BENCHMARK(BM_TextAndAlignment);

void BM_FillAndBorders(benchmark::State& state) {
  auto book = MakeBook();
  CComPtr<excel::Range> cell = Cell(*book, u"A1");
  CComPtr<excel::Interior> interior = cell->GetInterior();
  CComPtr<excel::Borders> borders = cell->GetBorders();
  CellRecord record;
  for (auto _ : state) {
    std::memset(&record, 0, sizeof record);
    ReadCellFill(16, record, interior, book->book);
    ReadCellBorders(nullptr, record, borders, FALSE, TRUE);
    benchmark::DoNotOptimize(record.crFillColor);
  }
}
BENCHMARK(BM_FillAndBorders);

void BM_ConditionsNone(benchmark::State& state) {
  auto book = MakeBook();
  CComPtr<excel::Range> cell = Cell(*book, u"A1");
  CellRecord record;
  for (auto _ : state) {
    ApplyConditionalFormats(16, book->app, record, cell, book->book, book->sheet);
    benchmark::DoNotOptimize(record.crFillColor);
  }
}
BENCHMARK(BM_ConditionsNone);

void BM_ConditionsCellValue(benchmark::State& state) {
  auto book = MakeBook();
  CComPtr<excel::Range> cell = Cell(*book, u"A3");
  CellRecord record;
  std::memset(&record, 0, sizeof record);
  std::u16string address = u"$A$3";
  std::copy(address.begin(), address.end(), record.szAddress);
  for (auto _ : state) {
    ApplyConditionalFormats(16, book->app, record, cell, book->book, book->sheet);
    benchmark::DoNotOptimize(record.crFillColor);
  }
}
BENCHMARK(BM_ConditionsCellValue);

void BM_MakeAbsoluteFormula(benchmark::State& state) {
  const CString formula(u"AND($C$7>SUM(A5:B5),ISNUMBER(D5),E$5<>\"x\")");
  for (auto _ : state) benchmark::DoNotOptimize(MakeAbsoluteFormula(16, formula, u"$C$7", u"$C$5:$C$9,$E$5"));
}
BENCHMARK(BM_MakeAbsoluteFormula);

void BM_EscapeCellText4095(benchmark::State& state) {
  std::u16string text;
  for (int i = 0; i < 4095; ++i) text.push_back(i % 10 == 0 ? u'{' : u'a');
  CellRecord record;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EscapeCellText(text, record.szText));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EscapeCellText4095);

}  // namespace

namespace {
// The nine font properties read straight from the stand-in, for comparison with BM_FontOneFont.
void BM_HostFontProperties(benchmark::State& state) {
  auto book = MakeBook();
  CComPtr<excel::Range> cell = Cell(*book, u"A1");
  CComPtr<excel::Font> font = cell->GetFont();
  for (auto _ : state) {
    benchmark::DoNotOptimize(font->GetBold());
    benchmark::DoNotOptimize(font->GetItalic());
    benchmark::DoNotOptimize(font->GetUnderline());
    benchmark::DoNotOptimize(font->GetStrikethrough());
    benchmark::DoNotOptimize(font->GetColor());
    benchmark::DoNotOptimize(font->GetSize());
    benchmark::DoNotOptimize(font->GetSuperscript());
    benchmark::DoNotOptimize(font->GetSubscript());
    benchmark::DoNotOptimize(font->GetName());
  }
}
BENCHMARK(BM_HostFontProperties);
}  // namespace
