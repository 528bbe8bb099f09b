// With the model fixed (SetModelFixed), the host works the displayed texts of a sheet out at
// once on several threads and keeps what a font or border object found: every cell must read
// exactly as it does one call at a time.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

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
  for (long i : {excel::xlEdgeTop, excel::xlEdgeBottom, excel::xlEdgeLeft, excel::xlEdgeRight, excel::xlDiagonalDown}) {
    CComPtr<excel::Border> border = borders->GetItem(i);
    add(border->GetLineStyle());
    add(border->GetWeight());
    add(border->GetColor());
  }
  return s;
}

TEST(FixedModel, CellsReadAsOneCallAtATime) {
  ExcelHost slow(MixedSheet()), fast(MixedSheet());
  fast.SetModelFixed(true);
  CComPtr<excel::Range> slowCells = ActiveSheet(slow)->GetCells();
  CComPtr<excel::Range> fastCells = ActiveSheet(fast)->GetCells();
  int hashes = 0;
  // One row and column past the used range too, where nothing was worked out ahead.
  for (long r = 1; r <= 241; ++r) {
    for (long c = 1; c <= 41; ++c) {
      const std::string want = Utf8(_bstr_t(slowCells->GetItem(_variant_t(r), _variant_t(c))->GetText()));
      const std::string got = Utf8(_bstr_t(fastCells->GetItem(_variant_t(r), _variant_t(c))->GetText()));
      ASSERT_EQ(got, want) << CellAddress(int(r), int(c));
      ASSERT_EQ(FontAndBorders(fastCells->GetItem(_variant_t(r), _variant_t(c))),
                FontAndBorders(slowCells->GetItem(_variant_t(r), _variant_t(c))))
          << CellAddress(int(r), int(c));
      if (want.find('#') != std::string::npos) ++hashes;
    }
  }
  EXPECT_GT(hashes, 0);  // the narrow columns showed their marks
}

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

TEST(FixedModel, TextsAreWorkedOutOnceOnSeveralThreads) {
  ExcelHost host(MixedSheet());
  auto counts = std::make_shared<CountingText::Counts>();
  host.SetCellText(std::make_shared<CountingText>(counts));
  host.SetModelFixed(true);
  CComPtr<excel::Range> cells = ActiveSheet(host)->GetCells();
  EXPECT_EQ(Utf8(_bstr_t(cells->GetItem(_variant_t(1L), _variant_t(10L))->GetText())), "text b");
  EXPECT_GE(counts->copies.load(), 2);
  const int afterFirst = counts->texts.load();
  for (long r = 1; r <= 240; r += 7)
    for (long c = 2; c <= 40; c += 3) (void)cells->GetItem(_variant_t(r), _variant_t(c))->GetText();
  // Only a stored cell of a merged area asks again (its width is its area's).
  EXPECT_EQ(Utf8(_bstr_t(cells->GetItem(_variant_t(5L), _variant_t(2L))->GetText())), "");
  EXPECT_EQ(counts->texts.load(), afterFirst + 1);
}

}  // namespace
}  // namespace qg::host::testing
