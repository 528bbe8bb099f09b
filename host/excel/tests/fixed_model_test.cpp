// With the model fixed (SetModelFixed), the host works out the displayed texts, border lines
// and fonts of a sheet's cells ahead on background threads, in chunks of rows, and keeps what a
// font or border object found: every cell must read exactly as it does one call at a time, and
// a change of the model or of the text provider must stop that work and be seen.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/excel/internal/cells_ahead.h"
#include "host/excel/tests/test_util.h"

namespace qg::host::testing {
namespace {

using model::StyleSpec;

std::string CellAddress(int row, int col) {
  std::string a;
  for (int c = col; c > 0; c = (c - 1) / 26) a.insert(a.begin(), char('A' + (c - 1) % 26));
  return a + std::to_string(row);
}

// A sheet of 240 x 40 cells (enough for several threads) in many formats, with gaps, merged
// areas, narrow columns that show "#" marks, texts, booleans and errors.
std::unique_ptr<model::Workbook> MixedSheet() {
  WorkbookBuilder b;
  std::vector<uint32_t> styles;
  for (const char16_t* code : {u"General", u"#,##0", u"$#,##0.00", u"0.00%", u"yyyy-mm-dd", u"0.00E+00",
                               u"[Red]-0.0;0.0", u"@", u"hh:mm:ss", u"# ?/?"}) {
    StyleSpec s;
    s.numberFormat = code;
    // Some with lines and fonts of their own, so that neighbours' lines show through.
    if (styles.size() % 3 == 1) {
      s.border.bottom.style = model::BorderStyle::Thick;
      s.border.left.style = model::BorderStyle::Dashed;
      s.font.bold = true;
      s.font.size = 14;
    }
    styles.push_back(b.Style(s));
  }
  auto sheet = b.Sheet(u"S");
  for (int r = 1; r <= 240; ++r) {
    for (int c = 1; c <= 40; ++c) {
      const std::string a = CellAddress(r, c);
      const int k = (r * 7 + c * 3) % 13;
      if (k == 12) continue;  // a gap the sheet does not store
      if (k == 11) sheet.Value(a, u"text " + std::u16string(1, char16_t(u'a' + r % 26)));
      else if (k == 10) sheet.Bool(a, r % 2 == 0);
      else if (k == 9) sheet.Error(a, model::CellError::Div0);
      else sheet.Value(a, (r * 1237.5 - c * 91.25) * (k % 2 ? -1 : 1) / (k + 1));
      sheet.Style(a, styles[size_t(c % int(styles.size()))]);
    }
  }
  model::RunSpec bold;
  bold.length = 4;
  bold.font.bold = true;
  sheet.Rich("E9", u"rich text", {bold});
  sheet.ColumnWidth(3, 4, 9).ColumnWidth(7, 7, 200).Merge("B5:D7").Merge("J100:J120");
  return b.Build();
}

// What the table reader asks of a cell's font and borders, as text.
std::string FontAndBorders(excel::Range* cell) {
  std::string s;
  auto add = [&](const _variant_t& v) {
    s += v.vt == VT_NULL ? std::string("null") : Utf8(_variant_t(v).ToString());
    s += ' ';
  };
  CComPtr<excel::Font> font = cell->GetFont();
  for (auto get : {&excel::Font::GetName, &excel::Font::GetSize, &excel::Font::GetBold, &excel::Font::GetItalic,
                   &excel::Font::GetUnderline, &excel::Font::GetColor})
    add((font.p()->*get)());
  CComPtr<excel::Borders> borders = cell->GetBorders();
  for (long i : {excel::xlEdgeTop, excel::xlEdgeBottom, excel::xlEdgeLeft, excel::xlEdgeRight, excel::xlDiagonalDown,
                 excel::xlDiagonalUp, excel::xlInsideVertical}) {
    CComPtr<excel::Border> border = borders->GetItem(i);
    add(border->GetLineStyle());
    add(border->GetWeight());
    add(border->GetColor());
  }
  return s;
}

// Range.Value with its type.
std::string ValueText(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY: return "empty";
    case VT_R8: return "r8 " + std::to_string(v.dblVal);
    case VT_DATE: return "date " + std::to_string(v.date);
    case VT_CY: return "cy " + std::to_string(v.cyVal.int64);
    case VT_BOOL: return v.boolVal ? "true" : "false";
    case VT_ERROR: return "error " + std::to_string(v.scode);
    case VT_BSTR: return "text " + Utf8(BstrView(v.bstrVal));
    default: return "vt " + std::to_string(v.vt);
  }
}

// The text, value, place and size (its own and its merge area's), font and borders of every
// cell of an area, cell by cell.
std::vector<std::string> ReadArea(const ExcelHost& host, const model::RangeRef& area) {
  CComPtr<excel::Range> cells = ActiveSheet(host)->GetCells();
  std::vector<std::string> out;
  for (long r = area.top; r <= area.bottom; ++r)
    for (long c = area.left; c <= area.right; ++c) {
      CComPtr<excel::Range> cell = cells->GetItem(_variant_t(r), _variant_t(c));
      CComPtr<excel::Range> merged = cell->GetMergeArea();
      const _variant_t value = cell->GetValue();
      std::string s = CellAddress(int(r), int(c)) + ": " + Utf8(_bstr_t(cell->GetText())) + " | " + ValueText(value) + " |";
      for (excel::Range* range : {cell.p(), merged.p()})
        for (auto get : {&excel::Range::GetLeft, &excel::Range::GetTop, &excel::Range::GetWidth, &excel::Range::GetHeight})
          s += " " + Utf8(_variant_t((range->*get)()).ToString());
      out.push_back(s + " | " + FontAndBorders(cell));
    }
  return out;
}

void ExpectSameCells(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]);
}

// A style per k with lines on some sides, diagonals and fonts of its own.
uint32_t LinedStyle(WorkbookBuilder& b, int k) {
  StyleSpec s;
  const model::BorderStyle kinds[] = {model::BorderStyle::Thin, model::BorderStyle::Thick,
                                      model::BorderStyle::Dashed, model::BorderStyle::Double};
  if (k % 2) s.border.left.style = kinds[k % 4];
  if (k % 3 == 0) s.border.top.style = kinds[(k + 1) % 4];
  if (k % 5 < 2) s.border.bottom.style = kinds[(k + 2) % 4];
  if (k % 7 == 3) s.border.right.style = kinds[(k + 3) % 4];
  s.border.right.color = model::Color::FromRgb(model::Rgb(0x102030 * (k % 5)));
  s.border.diagonal.style = model::BorderStyle::Thin;
  s.border.diagonalDown = k % 4 == 1;
  s.border.diagonalUp = k % 6 == 2;
  s.font.bold = k % 2 == 0;
  s.font.size = 9 + k % 4;
  s.numberFormat = k % 3 ? u"0.00" : u"General";
  return b.Style(s);
}

// A block of cells top..bottom x left..right with lined styles and a few gaps.
std::unique_ptr<model::Workbook> LinedBlock(int top, int left, int bottom, int right) {
  WorkbookBuilder b;
  std::vector<uint32_t> styles;
  for (int k = 0; k < 12; ++k) styles.push_back(LinedStyle(b, k));
  auto sheet = b.Sheet(u"S");
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      const int k = (r * 5 + c * 7) % 17;
      if (k == 16 && r != top && r != bottom) continue;
      const std::string a = CellAddress(r, c);
      if (k == 15) sheet.Value(a, u"t");
      else sheet.Value(a, r * 0.5 + c);
      sheet.Style(a, styles[size_t(k % 12)]);
    }
  return b.Build();
}

// Rows and columns with formats of their own: the cells the sheet does not store show them.
std::unique_ptr<model::Workbook> StyledRowsAndColumns() {
  WorkbookBuilder b;
  std::vector<uint32_t> styles;
  for (int k = 0; k < 12; ++k) styles.push_back(LinedStyle(b, k));
  auto sheet = b.Sheet(u"S");
  for (int r = 1; r <= 90; r += 3)
    for (int c = 1; c <= 50; c += 2) sheet.Value(CellAddress(r, c), r + c * 0.25).Style(CellAddress(r, c), styles[size_t((r + c) % 12)]);
  sheet.ColumnWidth(3, 3, 30).HideColumns(7, 8).RowHeight(5, 33).HideRows(12, 13).Merge("C20:E22");
  auto wb = b.Build();
  model::Worksheet& ws = wb->Sheet(0);
  for (int c = 4; c <= 50; c += 5) {
    model::ColumnRange cr;
    cr.first = c;
    cr.last = c + 1;
    cr.style = int32_t(styles[size_t(c % 12)]);
    ws.SetColumnRange(cr);
  }
  for (int r = 2; r <= 90; r += 7) {
    model::RowInfo info;
    info.style = int32_t(styles[size_t(r % 12)]);
    ws.SetRowInfo(r, info);
  }
  return wb;
}

// Cells sharing a text too long to be worked out ahead, beside short texts and numbers.
std::unique_ptr<model::Workbook> LongTexts() {
  WorkbookBuilder b;
  auto sheet = b.Sheet(u"S");
  const std::u16string shared(3000, u'x');
  for (int r = 1; r <= 30; ++r)
    sheet.Value(CellAddress(r, 1), shared).Value(CellAddress(r, 2), u"short").Value(CellAddress(r, 3), r * 1.5);
  return b.Build();
}

struct SheetCase {
  const char* name;
  std::unique_ptr<model::Workbook> (*make)();
  model::RangeRef look;  // the used range and a ring of cells around it where there is one
};

class FixedSheets : public ::testing::TestWithParam<SheetCase> {};

TEST_P(FixedSheets, ReadAsOneCallAtATime) {
  const SheetCase& c = GetParam();
  ExcelHost slow(c.make());
  const std::vector<std::string> want = ReadArea(slow, c.look);
  // On background threads, and on the asking thread alone.
  for (unsigned threads : {4u, 0u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ExcelHost fast(c.make());
    fast.SetWorkAheadThreads(threads);
    fast.SetModelFixed(true);
    ExpectSameCells(ReadArea(fast, c.look), want);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, FixedSheets,
    ::testing::Values(
        // Several chunks of rows; merged areas across their boundaries.
        SheetCase{"mixed", MixedSheet, {1, 1, 241, 41}},
        // The sheet's bottom right corner: no neighbour beyond its last row and column.
        SheetCase{"corner", [] { return LinedBlock(int(model::kMaxRows) - 599, int(model::kMaxColumns) - 7,
                                                   int(model::kMaxRows), int(model::kMaxColumns)); },
                  {int32_t(model::kMaxRows) - 600, int32_t(model::kMaxColumns) - 8, int32_t(model::kMaxRows),
                   int32_t(model::kMaxColumns)}},
        // The sheet's top left corner, one column: chunks of many rows.
        SheetCase{"first column", [] { return LinedBlock(1, 1, 4500, 1); }, {1, 1, 4501, 2}},
        // Rows wider than a chunk: a chunk per row.
        SheetCase{"wide rows", [] { return LinedBlock(3, 2, 4, 4200); }, {2, 1, 5, 4201}},
        SheetCase{"styled rows and columns", StyledRowsAndColumns, {1, 1, 91, 52}},
        SheetCase{"long texts", LongTexts, {1, 1, 31, 4}}),
    [](const ::testing::TestParamInfo<SheetCase>& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// A provider that cannot work on other threads keeps the calls one at a time.
class PlainText final : public CellTextProvider {
 public:
  std::u16string DisplayText(const model::Workbook&, const model::Cell& cell, std::u16string_view text,
                             double) override {
    ++calls;
    return cell.type == model::CellType::String ? std::u16string(text) : u"n";
  }
  NumberKind Classify(std::u16string_view) override { return NumberKind::Number; }
  int calls = 0;
};

TEST(FixedModel, ProviderWithoutCopiesIsAskedPerCall) {
  ExcelHost host(MixedSheet());
  auto provider = std::make_shared<PlainText>();
  host.SetCellText(provider);
  host.SetModelFixed(true);
  EXPECT_EQ(Utf8(_bstr_t(RangeOf(host, u"A1")->GetText())), "n");
  EXPECT_EQ(Utf8(_bstr_t(RangeOf(host, u"A2")->GetText())), "n");
  EXPECT_EQ(provider->calls, 2);
}

// A provider that can be copied, counting its copies and every text asked of any of them.
class CountingText final : public CellTextProvider {
 public:
  struct Counts {
    std::atomic<int> copies{0}, texts{0};
  };
  explicit CountingText(std::shared_ptr<Counts> counts) : counts_(std::move(counts)) {}
  std::u16string DisplayText(const model::Workbook&, const model::Cell& cell, std::u16string_view text,
                             double) override {
    ++counts_->texts;
    return cell.type == model::CellType::String ? std::u16string(text) : std::u16string();
  }
  NumberKind Classify(std::u16string_view) override { return NumberKind::Number; }
  std::unique_ptr<CellTextProvider> CloneForThread() const override {
    ++counts_->copies;
    return std::make_unique<CountingText>(counts_);
  }

 private:
  std::shared_ptr<Counts> counts_;
};

TEST(FixedModel, EachTextIsWorkedOutOnce) {
  ExcelHost host(MixedSheet());
  auto counts = std::make_shared<CountingText::Counts>();
  host.SetCellText(std::make_shared<CountingText>(counts));
  host.SetModelFixed(true);
  const model::Worksheet& ws = std::as_const(host).ActiveWorkbook().Sheet(0);
  int stored = 0, merged = 0;
  ws.ForEachCell([&](int32_t row, int32_t col, const model::Cell&) {
    ++stored;
    if (ws.MergeAreaAt(row, col)) ++merged;
  });
  ASSERT_GT(merged, 0);
  CComPtr<excel::Range> cells = ActiveSheet(host)->GetCells();
  auto readAll = [&] {
    for (long r = 1; r <= 240; ++r)
      for (long c = 1; c <= 40; ++c) (void)cells->GetItem(_variant_t(r), _variant_t(c))->GetText();
  };
  readAll();
  EXPECT_EQ(Utf8(_bstr_t(cells->GetItem(_variant_t(1L), _variant_t(10L))->GetText())), "text b");
  EXPECT_GE(counts->copies.load(), 2);
  // Every stored cell once (ahead, or by its call for the cells of merged areas, whose width
  // is their area's), and an empty cell once to learn that it shows nothing.
  EXPECT_EQ(counts->texts.load(), stored + 1);
  // Read again, only the merged cells ask.
  readAll();
  EXPECT_EQ(counts->texts.load(), stored + 1 + merged);
}

// A provider that shows every cell as a given letter, copies included.
class LetterText final : public CellTextProvider {
 public:
  explicit LetterText(char16_t letter) : letter_(letter) {}
  std::u16string DisplayText(const model::Workbook&, const model::Cell& cell, std::u16string_view, double) override {
    return cell.type == model::CellType::Empty ? std::u16string() : std::u16string(1, letter_);
  }
  NumberKind Classify(std::u16string_view) override { return NumberKind::Number; }
  std::unique_ptr<CellTextProvider> CloneForThread() const override { return std::make_unique<LetterText>(letter_); }

 private:
  char16_t letter_;
};

// A sheet big enough that its work ahead is still going when the next line runs.
std::unique_ptr<model::Workbook> BigBlock() { return LinedBlock(1, 1, 300, 150); }

// A model handed out to be changed is no longer fixed: the work ahead stops before the caller
// can change anything, wherever it is, and the change shows at once.
TEST(FixedModel, AChangeableModelEndsTheFixedSpell) {
  const model::RangeRef look{1, 1, 60, 40};
  for (bool readFirst : {false, true}) {
    SCOPED_TRACE(readFirst ? "after reading" : "while working");
    ExcelHost host(BigBlock()), want(BigBlock());
    host.SetModelFixed(true);
    std::vector<std::string> before;
    if (readFirst) before = ReadArea(host, look);
    for (ExcelHost* h : {&host, &want}) {
      model::Workbook& wb = h->ActiveWorkbook();
      const uint32_t other = wb.styles.AddFormat(model::CellFormat{});
      for (int32_t r = look.top; r <= look.bottom; ++r)
        for (int32_t c = look.left; c <= look.right; c += 2) wb.Sheet(0).SetStyle(r, c, other);
    }
    const std::vector<std::string> after = ReadArea(want, look);
    ExpectSameCells(ReadArea(host, look), after);
    if (readFirst) EXPECT_NE(before, after);
  }
}

TEST(FixedModel, NewProviderStopsTheWorkAndIsAsked) {
  ExcelHost host(BigBlock());
  host.SetCellText(std::make_shared<LetterText>(u'a'));
  host.SetModelFixed(true);
  EXPECT_EQ(Utf8(_bstr_t(RangeOf(host, u"A1")->GetText())), "a");
  host.SetCellText(std::make_shared<LetterText>(u'b'));  // while the threads work
  for (const char16_t* cell : {u"A1", u"ET300", u"CV200"})
    EXPECT_EQ(Utf8(_bstr_t(RangeOf(host, cell)->GetText())), "b") << Utf8(cell);
}

TEST(FixedModel, ModelChangesBetweenFixedSpellsShow) {
  // The model is changed after SetModelFixed(false), which stops the work ahead wherever it
  // is: at once (while it runs) or after every cell was read.
  for (bool readFirst : {false, true}) {
    SCOPED_TRACE(readFirst ? "after reading" : "while working");
    ExcelHost fast(BigBlock()), slow(BigBlock());
    const model::RangeRef look{1, 1, 40, 30};
    fast.SetModelFixed(true);
    if (readFirst)  // a cell of every row: every chunk done
      for (long r = 1; r <= 300; ++r) (void)ActiveSheet(fast)->GetCells()->GetItem(_variant_t(r), _variant_t(1L))->GetText();
    fast.SetModelFixed(false);
    for (ExcelHost* h : {&fast, &slow}) {
      model::Worksheet& ws = h->ActiveWorkbook().Sheet(0);
      const uint32_t style = ws.GetCell(3, 3).style;
      for (int32_t r = 1; r <= 40; r += 2)
        for (int32_t c = 1; c <= 30; c += 3) {
          ws.SetNumber(r, c, r * 100 + c);
          ws.SetStyle(r, c, style);
        }
      ws.RemoveCell(10, 10);
    }
    ExpectSameCells(ReadArea(fast, look), ReadArea(slow, look));
    fast.SetModelFixed(true);
    ExpectSameCells(ReadArea(fast, look), ReadArea(slow, look));
    ExpectSameCells(ReadArea(fast, {295, 140, 301, 151}), ReadArea(slow, {295, 140, 301, 151}));
  }
}

// What one cell's objects answer, all of them held by the caller.
struct HeldCell {
  CComPtr<excel::Range> cell;
  CComPtr<excel::Font> font;
  CComPtr<excel::Interior> interior;
  CComPtr<excel::Borders> borders;
  CComPtr<excel::Border> top;
  explicit HeldCell(const ExcelHost& host, long row, long col)
      : cell(ActiveSheet(host)->GetCells()->GetItem(_variant_t(row), _variant_t(col))),
        font(cell->GetFont()),
        interior(cell->GetInterior()),
        borders(cell->GetBorders()),
        top(borders->GetItem(excel::xlEdgeTop)) {}
  std::string Read() const {
    std::string s;
    for (const _variant_t& v : {cell->GetHorizontalAlignment(), cell->GetWrapText(), font->GetBold(), font->GetSize(),
                                interior->GetPattern(), interior->GetColor(), top->GetLineStyle(), top->GetWeight(),
                                borders->GetItem(excel::xlEdgeBottom)->GetLineStyle()})
      s += ValueText(v) + "; ";
    return s;
  }
};

// Objects held from one spell of a fixed model into the next answer from the model of the next.
TEST(FixedModel, KeptAnswersLastOneSpell) {
  auto make = [](bool second) {
    WorkbookBuilder b;
    StyleSpec one, two;
    one.border.top.style = model::BorderStyle::Thin;
    two.border.top.style = model::BorderStyle::Thick;
    two.border.bottom.style = model::BorderStyle::Double;
    two.font.bold = true;
    two.font.size = 20;
    two.fill.pattern = excel::xlPatternSolid;
    two.fill.color = model::Color::FromRgb(0x00FF00);
    two.alignment.horizontal = model::xlc::xlCenter;
    two.alignment.wrapText = true;
    const uint32_t a = b.Style(one), c = b.Style(two);
    auto sheet = b.Sheet(u"S");
    for (int r = 1; r <= 60; ++r)
      for (int col = 1; col <= 80; ++col) sheet.Value(CellAddress(r, col), r + col).Style(CellAddress(r, col), a);
    auto wb = b.Build();
    if (second) wb->Sheet(0).SetStyle(20, 30, c);
    return std::pair{std::move(wb), c};
  };
  auto [wb, changed] = make(false);
  ExcelHost host(std::move(wb));
  ExcelHost want(make(true).first);
  host.SetModelFixed(true);
  const HeldCell held(host, 20, 30);
  const std::string before = held.Read();
  host.SetModelFixed(false);
  host.ActiveWorkbook().Sheet(0).SetStyle(20, 30, changed);
  const std::string after = HeldCell(want, 20, 30).Read();
  ASSERT_NE(after, before);
  EXPECT_EQ(held.Read(), after);
  host.SetModelFixed(true);
  EXPECT_EQ(held.Read(), after);
  EXPECT_EQ(HeldCell(host, 20, 30).Read(), after);
}

TEST(FixedModel, HostGoesWhileTheWorkRuns) {
  for (int i = 0; i < 3; ++i) {
    ExcelHost host(BigBlock());
    host.SetModelFixed(true);
    EXPECT_FALSE(Utf8(_bstr_t(RangeOf(host, u"B2")->GetText())).empty());
  }
}

// The threads the work ahead starts by default follow the cores the affinity mask allows (at most
// 8). The process's threads share the mask that sched_getaffinity(0) reads only through the
// calling thread, so the test narrows its own thread's mask and puts it back.
TEST(FixedModel, DefaultThreadsFollowTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(CellsAhead::DefaultThreads(), std::min(unsigned(CPU_COUNT(&saved)), 8u));
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned narrowed = CellsAhead::DefaultThreads();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(narrowed, 1u);
}

}  // namespace
}  // namespace qg::host::testing
