// The host answers from the model at the time of each call, also where it keeps what it found
// for the next call (nearest palette colours, number format kinds, font faces, the sheet's last
// cells): a change of the model between two calls shows in the second.
#include <memory>
#include <string>
#include <vector>

#include "host/excel/tests/test_util.h"

namespace qg::host::testing {
namespace {

using model::Color;
using model::MakeRgb;
using model::StyleSpec;

TEST(ModelChange, NearestPaletteIndexFollowsThePalette) {
  // The builder makes the workbook, and the host takes it over at line's end of the set-up; later
  // changes go through host.ActiveWorkbook(), the host's own model, not through the builder.
  WorkbookBuilder b;
  StyleSpec s;
  s.fill.pattern = excel::xlPatternSolid;
  s.fill.color = Color::FromRgb(MakeRgb(250, 10, 5));
  b.Sheet(u"S").Style("A1", b.Style(s));
  ExcelHost host(b.Build());
  // The Interior object is fetched once and kept over both palette changes, so a new answer can
  // only come from the same object asking the model again.
  CComPtr<excel::Interior> interior = RangeOf(host, u"A1")->GetInterior();
  // No palette entry equals (250, 10, 5) yet, so the nearest one, index 3, is the answer. Colour
  // indexes count from 1 and the palette array from 0, so palette[39] is index 40.
  EXPECT_EQ(long(interior->GetColorIndex()), 3);
  // Entry 40 becomes the exact colour.
  host.ActiveWorkbook().palette[39] = MakeRgb(250, 10, 5);
  EXPECT_EQ(long(interior->GetColorIndex()), 40);
  // Black is far from the cell's colour, so index 3 must win again; a kept answer of 40 would now
  // point at the wrong colour.
  host.ActiveWorkbook().palette[39] = MakeRgb(0, 0, 0);
  EXPECT_EQ(long(interior->GetColorIndex()), 3);
}

TEST(ModelChange, ValueTypeAndTextFollowTheNumberFormat) {
  WorkbookBuilder b;
  StyleSpec date;
  date.numberFormat = u"yyyy-mm-dd";
  StyleSpec money;
  money.numberFormat = u"$#,##0.00";
  // Styles are registered before Build and their ids stay valid in the built workbook, where they
  // serve both as a cell's style and as an index into styles.formats.
  const uint32_t dateStyle = b.Style(date), moneyStyle = b.Style(money);
  // The wide column leaves room for the ten characters of the date; Excel's Text shows number
  // signs where a date does not fit.
  b.Sheet(u"S").Value("A1", 45000.0).ColumnWidth(1, 1, 100);
  ExcelHost host(b.Build());
  CComPtr<excel::Range> a1 = RangeOf(host, u"A1");
  EXPECT_EQ(a1->GetValue().vt, VT_R8);
  EXPECT_EQ(Utf8(_bstr_t(a1->GetText())), "45000");
  model::Worksheet& ws = host.ActiveWorkbook().Sheet(0);
  ws.SetStyle(1, 1, dateStyle);
  EXPECT_EQ(a1->GetValue().vt, VT_DATE);
  // Day 45000 in Excel's date count is 15 March 2023: 1 January 2023 is 44927, and 73 days follow.
  // The stored number never changes here, only its format does.
  EXPECT_EQ(Utf8(_bstr_t(a1->GetText())), "2023-03-15");
  ws.SetStyle(1, 1, moneyStyle);
  EXPECT_EQ(a1->GetValue().vt, VT_CY);
  // The format of a style changed in place.
  host.ActiveWorkbook().styles.formats[moneyStyle].numberFormat = 0;  // General
  // The cell still has the same style id and only the format behind it is different. Anything kept
  // per style id alone would still answer VT_CY.
  EXPECT_EQ(a1->GetValue().vt, VT_R8);
}

TEST(ModelChange, FontAndBordersFollowCellsAndStyles) {
  WorkbookBuilder b;
  StyleSpec bold;
  bold.font.bold = true;
  bold.font.name = u"Arial";
  StyleSpec lined;
  lined.border.bottom.style = model::BorderStyle::Thick;
  const uint32_t boldStyle = b.Style(bold), linedStyle = b.Style(lined);
  b.Sheet(u"S").Value("B2", u"x");
  ExcelHost host(b.Build());
  model::Worksheet& ws = host.ActiveWorkbook().Sheet(0);
  CComPtr<excel::Range> b2 = RangeOf(host, u"B2");
  CComPtr<excel::Font> font = b2->GetFont();
  // Font and top border are taken while B2 is unstyled and are asked again after each change
  // below, so neither may hold on to the style it started with.
  CComPtr<excel::Border> top = b2->GetBorders()->GetItem(excel::xlEdgeTop);
  EXPECT_FALSE(bool(font->GetBold()));
  EXPECT_EQ(long(top->GetLineStyle()), excel::xlNone);
  ws.SetStyle(2, 2, boldStyle);
  EXPECT_TRUE(bool(font->GetBold()));
  EXPECT_EQ(Utf8(_bstr_t(font->GetName())), "Arial");
  // The line above B2 is B1's bottom line.
  ws.SetStyle(1, 2, linedStyle);
  EXPECT_EQ(long(top->GetLineStyle()), excel::xlContinuous);
  EXPECT_EQ(long(top->GetWeight()), excel::xlThick);
  // This follows the chain from format to border index to border record and changes the shared
  // record, with no call on the sheet. The line style stays continuous, so only the weight can
  // reveal the change.
  host.ActiveWorkbook().styles.borders[host.ActiveWorkbook().styles.formats[linedStyle].border].bottom.style =
      model::BorderStyle::Thin;
  EXPECT_EQ(long(top->GetWeight()), excel::xlThin);
  // Removing B1 takes its style with it, and B2 has no top line of its own, so the edge falls back
  // to none.
  ws.RemoveCell(1, 2);
  EXPECT_EQ(long(top->GetLineStyle()), excel::xlNone);
}

TEST(ModelChange, GeometryFollowsColumnWidths) {
  WorkbookBuilder b;
  b.Sheet(u"S").Value("D1", 1.0).ColumnWidth(2, 2, 30);
  ExcelHost host(b.Build());
  model::Worksheet& ws = host.ActiveWorkbook().Sheet(0);
  CComPtr<excel::Range> d1 = RangeOf(host, u"D1");
  const double def = ws.defaultColumnWidth;
  // The left edge of D is the sum of the widths of A, B and C. Here A and C have the default width
  // and B has 30; each step below changes one of these terms.
  EXPECT_DOUBLE_EQ(double(d1->GetLeft()), 2 * def + 30);
  ws.SetColumnWidth(1, 1, 10);
  EXPECT_DOUBLE_EQ(double(d1->GetLeft()), def + 10 + 30);
  ws.SetColumnHidden(2, 2, true);
  EXPECT_DOUBLE_EQ(double(d1->GetLeft()), def + 10);
  // C is the last column that still uses the default, so it becomes 40, while A keeps its own 10
  // and the hidden B adds nothing. The default is assigned directly, without a setter that could
  // announce the change.
  ws.defaultColumnWidth = 40;
  EXPECT_DOUBLE_EQ(double(d1->GetLeft()), 40 + 10);
}


// A one-cell range answers its border lines directly; the same cell named twice ("B2,B2") goes
// through the fold over the range. Both must agree for every border index and property.
TEST(OneCellBorders, AgreeWithTheFold) {
  WorkbookBuilder b;
  const model::BorderStyle kinds[] = {model::BorderStyle::None, model::BorderStyle::Thin, model::BorderStyle::Thick,
                                      model::BorderStyle::Dashed, model::BorderStyle::Double};
  std::vector<uint32_t> styles;
  // The offsets rotate the five kinds over the five lines. Style 1, for example, has left thin,
  // top thick, bottom dashed, right double and no diagonal kind. The remainders by 2 and 3 give
  // both diagonals, one of them or neither, and the colours grow with i but stay within a byte (at
  // most 220).
  for (int i = 0; i < 12; ++i) {
    StyleSpec spec;
    spec.border.left = {kinds[i % 5], Color::Automatic()};
    spec.border.top = {kinds[(i + 1) % 5], Color::FromRgb(MakeRgb(uint8_t(20 * i), 0, 0))};
    spec.border.bottom = {kinds[(i + 2) % 5], Color::Automatic()};
    spec.border.right = {kinds[(i + 3) % 5], Color::FromRgb(MakeRgb(0, uint8_t(9 * i), 0))};
    spec.border.diagonal = {kinds[(i + 4) % 5], Color::Automatic()};
    spec.border.diagonalUp = i % 2 == 0;
    spec.border.diagonalDown = i % 3 == 0;
    styles.push_back(b.Style(spec));
  }
  auto sheet = b.Sheet(u"S");
  // Cells such as B2 and D4 stay unstyled, so some edges have a line from one side only. Elsewhere
  // the style number moves by 1 per column and by 3 per row, so neighbours bring different lines
  // to their shared edge.
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 4; ++c)
      if ((r + c) % 4 != 0) sheet.Style(model::FormatCellRef({r, c}), styles[size_t(r * 3 + c) % styles.size()]);
  ExcelHost host(b.Build());
  // The two inside indexes have no line within a single cell, but both paths must still give the
  // same answer for them.
  const long indexes[] = {excel::xlEdgeLeft,     excel::xlEdgeTop,         excel::xlEdgeBottom,
                          excel::xlEdgeRight,    excel::xlDiagonalDown,    excel::xlDiagonalUp,
                          excel::xlInsideVertical, excel::xlInsideHorizontal, excel::xlLeft,
                          excel::xlTop,          excel::xlBottom,          excel::xlRight};
  // The loops go one row and one column past the styled block, where a cell can only get a line
  // from its neighbour above or to the left.
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 5; ++c) {
      std::string a = model::FormatCellRef({r, c});
      std::u16string one(a.begin(), a.end());
      std::u16string twice = one + u"," + one;
      for (long index : indexes) {
        CComPtr<excel::Border> direct = RangeOf(host, one)->GetBorders()->GetItem(index);
        CComPtr<excel::Border> folded = RangeOf(host, twice)->GetBorders()->GetItem(index);
        const std::string where = a + " index " + std::to_string(index);
        EXPECT_EQ(long(direct->GetLineStyle()), long(folded->GetLineStyle())) << where;
        EXPECT_EQ(long(direct->GetWeight()), long(folded->GetWeight())) << where;
        EXPECT_EQ(double(direct->GetColor()), double(folded->GetColor())) << where;
        EXPECT_EQ(long(direct->GetColorIndex()), long(folded->GetColorIndex())) << where;
      }
    }
}


// The objects the add-in holds keep the host's state alive after the host is gone.
TEST(HostLifetime, ObjectsOutliveTheHost) {
  WorkbookBuilder b;
  b.Sheet(u"S").Value("B2", u"kept");
  CComPtr<excel::Range> cell;
  CComPtr<excel::Font> font;
  {
    auto host = std::make_unique<ExcelHost>(b.Build());
    cell = RangeOf(*host, u"B2");
    font = cell->GetFont();
  }
  EXPECT_EQ(Address(cell), "$B$2");
  EXPECT_EQ(Utf8(_bstr_t(cell->GetText())), "kept");
  EXPECT_FALSE(bool(font->GetBold()));
  // This makes a new object after the host is gone, and the next line drops the cell it came from.
  // The merge area must therefore hold the shared state itself and not borrow it from its parent.
  CComPtr<excel::Range> merge = cell->GetMergeArea();
  cell.Release();
  EXPECT_EQ(Address(merge), "$B$2");
}

}  // namespace
}  // namespace qg::host::testing
