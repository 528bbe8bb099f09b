// Range: addresses, references, indexing, geometry, merged areas, used range and Find, names.
#include "host/excel/tests/test_util.h"

namespace qg::host {
namespace {

using namespace testing;

std::unique_ptr<model::Workbook> Simple() {
  WorkbookBuilder b(u"Book1.xlsx");
  b.Sheet(u"Sheet1").Value("A1", 1.0);
  b.Sheet(u"My Sheet").Value("A1", 2.0);
  return b.Build();
}

TEST(RangeAddress, Forms) {
  ExcelHost host(Simple());
  struct Case {
    const char16_t* ref;
    _variant_t rowAbs, colAbs;
    LONG style;
    const char* expected;
  } cases[] = {
      {u"A1", vtMissing(), vtMissing(), excel::xlA1, "$A$1"},
      {u"$B$2:$E$10", vtMissing(), vtMissing(), excel::xlA1, "$B$2:$E$10"},
      {u"e10:b2", vtMissing(), vtMissing(), excel::xlA1, "$B$2:$E$10"},
      {u"B2:C3,E5:F6", vtMissing(), vtMissing(), excel::xlA1, "$B$2:$C$3,$E$5:$F$6"},
      {u"B2:C3", _variant_t(false), _variant_t(false), excel::xlA1, "B2:C3"},
      {u"B2:C3", _variant_t(true), _variant_t(false), excel::xlA1, "B$2:C$3"},
      {u"B2:C3", _variant_t(false), _variant_t(true), excel::xlA1, "$B2:$C3"},
      {u"A:C", vtMissing(), vtMissing(), excel::xlA1, "$A:$C"},
      {u"3:5", vtMissing(), vtMissing(), excel::xlA1, "$3:$5"},
      {u"XFD1048576", vtMissing(), vtMissing(), excel::xlA1, "$XFD$1048576"},
      {u"B2:C3", vtMissing(), vtMissing(), excel::xlR1C1, "R2C2:R3C3"},
      {u"C5", _variant_t(false), _variant_t(false), excel::xlR1C1, "R[4]C[2]"},
      {u"A1", _variant_t(false), _variant_t(false), excel::xlR1C1, "RC"},
      {u"B:B", vtMissing(), vtMissing(), excel::xlR1C1, "C2"},
  };
  for (const Case& c : cases) {
    CComPtr<excel::Range> r = RangeOf(host, c.ref);
    EXPECT_EQ(Utf8(r->GetAddress(c.rowAbs, c.colAbs, c.style)), c.expected) << Utf8(c.ref);
  }
  EXPECT_EQ(Address(ActiveSheet(host)->GetCells()), "$1:$1048576");
}

TEST(RangeAddress, ExternalNamesBookAndSheet) {
  ExcelHost host(Simple());
  CComPtr<excel::Range> r = RangeOf(host, u"B2");
  EXPECT_EQ(Utf8(r->GetAddress(vtMissing(), vtMissing(), excel::xlA1, _variant_t(true))), "[Book1.xlsx]Sheet1!$B$2");
  host.ActiveWorkbook().activeSheet = 1;
  r = RangeOf(host, u"B2");
  EXPECT_EQ(Utf8(r->GetAddress(vtMissing(), vtMissing(), excel::xlA1, _variant_t(true))),
            "'[Book1.xlsx]My Sheet'!$B$2");
  EXPECT_EQ(ErrorOf([&] { r->GetAddress(vtMissing(), vtMissing(), 3); }), kXlError);
}

TEST(RangeReference, TextForms) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1");
  b.Sheet(u"It's");
  b.Name(u"Totals", u"Sheet1!$C$9:$D$10");
  b.Name(u"Local", u"'It''s'!$A$1", 1);
  ExcelHost host(b.Build());
  auto ws = ActiveSheet(host);
  EXPECT_EQ(Address(ws->GetRange(_variant_t(u"Totals"))), "$C$9:$D$10");
  EXPECT_EQ(Address(ws->GetRange(_variant_t(u"totals"))), "$C$9:$D$10");
  EXPECT_EQ(Address(ws->GetRange(_variant_t(u"Sheet1!A1:B2"))), "$A$1:$B$2");
  EXPECT_EQ(Address(ws->GetRange(_variant_t(u" B2 , C3 "))), "$B$2,$C$3");
  auto app = host.Application();
  EXPECT_EQ(Address(app->GetRange(_variant_t(u"'It''s'!A1"))), "$A$1");
  EXPECT_EQ(Address(app->GetRange(_variant_t(u"'It''s'!Local"))), "$A$1");
  for (const char16_t* bad : {u"", u"A0", u"XFE1", u"NoSuchName", u"Nope!A1", u"A1:", u"Sheet1!A1,'It''s'!B2", u"'Sheet1!A1"})
    EXPECT_EQ(ErrorOf([&] { ws->GetRange(_variant_t(bad)); }), kXlError) << Utf8(bad);
}

TEST(RangeReference, TwoCellsSpanTheirRectangle) {
  ExcelHost host(Simple());
  auto ws = ActiveSheet(host);
  CComPtr<excel::Range> cells = ws->GetCells();
  CComPtr<excel::Range> r = ws->GetRange(_variant_t(cells->GetItem(_variant_t(60L), _variant_t(6L)).p()),
                                         _variant_t(cells->GetItem(_variant_t(1L), _variant_t(1L)).p()));
  EXPECT_EQ(Address(r), "$A$1:$F$60");
  EXPECT_EQ(Address(ws->GetRange(_variant_t(u"C3"), _variant_t(u"A1:B2"))), "$A$1:$C$3");
}

TEST(RangeCounts, RowsColumnsCountRowColumn) {
  ExcelHost host(Simple());
  CComPtr<excel::Range> r = RangeOf(host, u"B2:E10");
  EXPECT_EQ(r->GetRows()->GetCount(), 9);
  EXPECT_EQ(r->GetColumns()->GetCount(), 4);
  EXPECT_EQ(r->GetCount(), 36);
  EXPECT_EQ(r->GetRow(), 2);
  EXPECT_EQ(r->GetColumn(), 2);
  CComPtr<excel::Range> multi = RangeOf(host, u"B2:C3,E5:F7");
  EXPECT_EQ(multi->GetCount(), 4 + 6);
  EXPECT_EQ(multi->GetRows()->GetCount(), 2);  // the first area's
  EXPECT_EQ(ErrorOf([&] { ActiveSheet(host)->GetCells()->GetCount(); }), DISP_E_OVERFLOW);
  EXPECT_EQ(ActiveSheet(host)->GetCells()->GetRows()->GetCount(), model::kMaxRows);
}

TEST(RangeItem, RelativeToTopLeftAndMayLeaveTheRange) {
  ExcelHost host(Simple());
  CComPtr<excel::Range> r = RangeOf(host, u"C3:D4");
  struct Case {
    _variant_t row, col;
    const char* expected;
  } cases[] = {
      {_variant_t(1L), _variant_t(1L), "$C$3"},
      {_variant_t(2L), _variant_t(2L), "$D$4"},
      {_variant_t(5L), _variant_t(7L), "$I$7"},   // outside the range
      {_variant_t(0L), _variant_t(0L), "$B$2"},   // above and left of it
      {_variant_t(-1L), _variant_t(1L), "$C$1"},
      {_variant_t(1.0), _variant_t(u"B"), "$D$3"},  // column by letter, relative too
      {_variant_t(3L), vtMissing(), "$C$4"},      // one index runs across the width
      {_variant_t(6L), vtMissing(), "$D$5"},
  };
  for (const Case& c : cases) {
    _variant_t v;
    ASSERT_EQ(r->get_Item(c.row, c.col, &v), S_OK);
    ASSERT_EQ(v.vt, VT_DISPATCH);
    EXPECT_EQ(Address(r->GetItem(c.row, c.col)), c.expected);
  }
  EXPECT_EQ(ErrorOf([&] { r->GetItem(_variant_t(-2L), _variant_t(1L)); }), kXlError);
  EXPECT_EQ(ErrorOf([&] { RangeOf(host, u"XFD1")->GetItem(_variant_t(1L), _variant_t(2L)); }), kXlError);
  EXPECT_EQ(Address(r->GetRows()->GetItem(_variant_t(2L), vtMissing())), "$C$4:$D$4");
  EXPECT_EQ(Address(r->GetColumns()->GetItem(_variant_t(2L), vtMissing())), "$D$3:$D$4");
}

TEST(RangeAreas, CountAndItems) {
  ExcelHost host(Simple());
  auto areas = RangeOf(host, u"B2:C3,E5:F6,H8")->GetAreas();
  EXPECT_EQ(areas->GetCount(), 3);
  EXPECT_EQ(Address(areas->GetItem(1)), "$B$2:$C$3");
  EXPECT_EQ(Address(areas->GetItem(3)), "$H$8");
  EXPECT_EQ(ErrorOf([&] { areas->GetItem(4); }), DISP_E_BADINDEX);
  EXPECT_EQ(ErrorOf([&] { areas->GetItem(0); }), DISP_E_BADINDEX);
}

TEST(RangeGeometry, HiddenRowsAndColumnsHaveNoSizeAndShiftPositions) {
  WorkbookBuilder b;
  b.Sheet(u"S").DefaultSizes(15, 48).ColumnWidth(2, 2, 30).HideColumns(3, 3).RowHeight(2, 20).HideRows(3, 3);
  ExcelHost host(b.Build());
  auto at = [&](const char16_t* a) { return RangeOf(host, a); };
  EXPECT_EQ(at(u"C1")->GetWidth().vt, VT_R8);
  EXPECT_EQ(double(at(u"C1")->GetWidth()), 0.0);
  EXPECT_EQ(double(at(u"A3")->GetHeight()), 0.0);
  EXPECT_EQ(double(at(u"D1")->GetLeft()), 48.0 + 30.0);  // C counts nothing
  EXPECT_EQ(double(at(u"A4")->GetTop()), 15.0 + 20.0);
  EXPECT_EQ(double(at(u"B2")->GetLeft()), 48.0);
  EXPECT_EQ(double(at(u"B2")->GetTop()), 15.0);
  EXPECT_EQ(double(at(u"B2")->GetWidth()), 30.0);
  EXPECT_EQ(double(at(u"B2")->GetHeight()), 20.0);
  // A range's extent sums its visible rows and columns.
  EXPECT_EQ(double(at(u"A1:D4")->GetWidth()), 48.0 + 30.0 + 0.0 + 48.0);
  EXPECT_EQ(double(at(u"A1:D4")->GetHeight()), 15.0 + 20.0 + 0.0 + 15.0);
  EXPECT_EQ(double(at(u"B2:D4")->GetLeft()), 48.0);
}

TEST(RangeMergeArea, MergedAreaOrTheCell) {
  WorkbookBuilder b;
  b.Sheet(u"S").Merge("B2:C3").Value("B2", u"merged");
  ExcelHost host(b.Build());
  for (const char16_t* cell : {u"B2", u"C2", u"B3", u"C3"})
    EXPECT_EQ(Address(RangeOf(host, cell)->GetMergeArea()), "$B$2:$C$3") << Utf8(cell);
  EXPECT_EQ(Address(RangeOf(host, u"D4")->GetMergeArea()), "$D$4");
  EXPECT_EQ(Address(RangeOf(host, u"B2:C2")->GetMergeArea()), "$B$2:$C$3");
  EXPECT_EQ(Address(RangeOf(host, u"A1:C3")->GetMergeArea()), "$A$1:$C$3");
  auto m = RangeOf(host, u"C3")->GetMergeArea();
  EXPECT_EQ(double(m->GetWidth()), 96.0);
  EXPECT_EQ(double(m->GetHeight()), 30.0);
  EXPECT_EQ(Utf8(RangeOf(host, u"C3")->GetText().ToString()), "");
  EXPECT_EQ(Utf8(RangeOf(host, u"B2")->GetText().ToString()), "merged");
}

TEST(RangeName, TheDefinedNameOfExactlyThisRange) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1");
  b.Sheet(u"Sheet2");
  b.Name(u"Totals", u"Sheet1!$C$9:$D$10");
  b.Name(u"Pair", u"Sheet1!$A$1,Sheet1!$B$2");
  b.Name(u"Mine", u"Sheet1!$E$1", 0);
  b.Name(u"Theirs", u"Sheet2!$F$1", 1);
  b.PrintArea(0, u"$A$1:$F$20");
  ExcelHost host(b.Build());
  auto nameOf = [&](const char16_t* a) {
    _variant_t v = RangeOf(host, a)->GetName();
    EXPECT_EQ(v.vt, VT_DISPATCH);
    CComPtr<excel::Name> n(v.pdispVal);
    EXPECT_TRUE(n);
    return n ? Utf8(n->GetName()) : std::string();
  };
  EXPECT_EQ(nameOf(u"C9:D10"), "Totals");
  EXPECT_EQ(nameOf(u"A1,B2"), "Pair");
  EXPECT_EQ(nameOf(u"E1"), "Sheet1!Mine");
  EXPECT_EQ(nameOf(u"A1:F20"), "Sheet1!Print_Area");
  _variant_t v = RangeOf(host, u"C9:D10")->GetName();
  EXPECT_EQ(Utf8(CComPtr<excel::Name>(v.pdispVal)->GetRefersTo().ToString()), "=Sheet1!$C$9:$D$10");
  // No name: Excel raises an error.
  for (const char16_t* a : {u"C9:D9", u"B2,A1", u"F1", u"A1"})
    EXPECT_EQ(ErrorOf([&] { RangeOf(host, a)->GetName(); }), kXlError) << Utf8(a);
}

// Trimming needs the used range and the last cell by rows and by columns.
TEST(UsedRangeAndFind, LastCellsForTrimming) {
  WorkbookBuilder b;
  model::StyleSpec box;
  box.border.bottom.style = model::BorderStyle::Thin;
  uint32_t boxed = b.Style(box);
  auto s = b.Sheet(u"S");
  for (int r = 1; r <= 50; ++r) s.Value(std::string("A").append(std::to_string(r)), double(r));
  s.Value("F50", u"last").Style("F1000", boxed);  // formatted but empty down to row 1000
  ExcelHost host(b.Build());
  auto ws = ActiveSheet(host);
  auto used = ws->GetUsedRange();
  EXPECT_EQ(Address(used), "$A$1:$F$1000");
  EXPECT_EQ(used->GetRows()->GetCount(), 1000);
  EXPECT_EQ(used->GetColumns()->GetCount(), 6);
  auto byRows = ws->GetCells()->DoFind(_variant_t(u"*"), _variant_t(long(excel::xlByRows)), excel::xlPrevious);
  ASSERT_TRUE(byRows);
  EXPECT_EQ(byRows->GetRow(), 50);
  EXPECT_EQ(Address(byRows), "$F$50");
  auto byCols = ws->GetCells()->DoFind(_variant_t(u"*"), _variant_t(long(excel::xlByColumns)), excel::xlPrevious);
  ASSERT_TRUE(byCols);
  EXPECT_EQ(byCols->GetColumn(), 6);
}

TEST(UsedRangeAndFind, ByColumnsTakesTheLastColumnThenItsLastRow) {
  WorkbookBuilder b;
  b.Sheet(u"S").Value("J3", 1.0).Value("B20", 2.0).Value("J2", 3.0);
  ExcelHost host(b.Build());
  auto cells = ActiveSheet(host)->GetCells();
  EXPECT_EQ(Address(cells->DoFind(_variant_t(u"*"), _variant_t(long(excel::xlByColumns)), excel::xlPrevious)), "$J$3");
  EXPECT_EQ(Address(cells->DoFind(_variant_t(u"*"), _variant_t(long(excel::xlByRows)), excel::xlPrevious)), "$B$20");
  // Searching forwards from A1 finds the first cell in that order.
  EXPECT_EQ(Address(cells->DoFind(_variant_t(u"*"), _variant_t(long(excel::xlByRows)), excel::xlNext)), "$J$2");
  EXPECT_EQ(Address(cells->DoFind(_variant_t(u"*"), _variant_t(long(excel::xlByColumns)), excel::xlNext)), "$B$20");
  EXPECT_EQ(Address(ActiveSheet(host)->GetUsedRange()), "$B$2:$J$20");
}

TEST(UsedRangeAndFind, EmptySheet) {
  WorkbookBuilder b;
  b.Sheet(u"S");
  ExcelHost host(b.Build());
  auto ws = ActiveSheet(host);
  EXPECT_EQ(Address(ws->GetUsedRange()), "$A$1");
  EXPECT_FALSE(ws->GetCells()->DoFind(_variant_t(u"*"), _variant_t(long(excel::xlByRows)), excel::xlPrevious));
}

// Formatted cells count for the used range as far as they draw something, and the row and column
// after those show their lines; Find looks at values only.
TEST(UsedRangeAndFind, FormattedCellsCountAsFarAsTheyDraw) {
  model::StyleSpec bold, filled, boxed;
  bold.font.bold = true;
  filled.fill.pattern = excel::xlPatternSolid;
  filled.fill.color = model::Color::FromRgb(0x00FFFF);
  boxed.border.right.style = model::BorderStyle::Thin;
  struct Case {
    const char* what;
    std::function<void(WorkbookBuilder&, model::SheetBuilder&)> fill;
    const char* used;
    const char* found = "";  // by Cells.Find("*", xlByRows, xlPrevious)
  };
  const Case cases[] = {
      {"bold blanks alone: their first cell",
       [&](WorkbookBuilder& b, model::SheetBuilder& s) { s.Style("C3:D4", b.Style(bold)); }, "$C$3"},
      {"filled blanks", [&](WorkbookBuilder& b, model::SheetBuilder& s) { s.Style("C3:D4", b.Style(filled)); }, "$C$3:$D$4"},
      {"a value, bold blanks beside it up to XFD1048576",
       [&](WorkbookBuilder& b, model::SheetBuilder& s) {
         s.Value("B2", 1.0).Style("B2:E9", b.Style(bold)).Style("XFD1048576", b.Style(bold));
       },
       "$B$2:$C$3", "$B$2"},
      {"fills, and one bold blank far away",
       [&](WorkbookBuilder& b, model::SheetBuilder& s) {
         s.Style("A1:C5", b.Style(filled)).Style("XFD1048576", b.Style(bold));
       },
       "$A$1:$D$6"},
      {"a box whose right line shows on the next column",
       [&](WorkbookBuilder& b, model::SheetBuilder& s) { s.Style("B2:H2", b.Style(bold)).Style("B2", b.Style(boxed)); },
       "$B$2:$C$2"},
      {"bold blanks under a condition",
       [&](WorkbookBuilder& b, model::SheetBuilder& s) {
         model::ConditionalRule rule;
         rule.type = excel::xlExpression;
         rule.formulas = {u"=TRUE"};
         s.Style("A1:J9", b.Style(bold)).Condition("E5:Z99", rule);
       },
       "$A$1:$J$9"},
  };
  for (const Case& c : cases) {
    WorkbookBuilder b;
    model::SheetBuilder s = b.Sheet(u"S");
    c.fill(b, s);
    ExcelHost host(b.Build());
    auto ws = ActiveSheet(host);
    EXPECT_EQ(Address(ws->GetUsedRange()), c.used) << c.what;
    auto found = ws->GetCells()->DoFind(_variant_t(u"*"), _variant_t(long(excel::xlByRows)), excel::xlPrevious);
    EXPECT_EQ(found ? Address(found) : std::string(), c.found) << c.what;
  }
}

TEST(UsedRangeAndFind, FindsTextAndStaysInsideItsRange) {
  WorkbookBuilder b;
  b.Sheet(u"S").Value("A1", u"apple").Value("B5", u"Pineapple pie").Value("C2", u"pear").Value("Z9", u"apple");
  ExcelHost host(b.Build());
  auto r = RangeOf(host, u"A1:C9");
  auto found = r->DoFind(_variant_t(u"APPLE"), _variant_t(long(excel::xlByRows)), excel::xlNext);
  ASSERT_TRUE(found);
  EXPECT_EQ(Address(found), "$B$5");  // the After cell A1 comes last
  EXPECT_EQ(Address(r->DoFind(_variant_t(u"*"), _variant_t(long(excel::xlByRows)), excel::xlPrevious)), "$B$5");
  EXPECT_FALSE(r->DoFind(_variant_t(u"plum"), _variant_t(long(excel::xlByRows)), excel::xlNext));
}

TEST(RangeActivate, RecordsTheActiveCell) {
  WorkbookBuilder b;
  b.Sheet(u"S");
  b.Sheet(u"T");
  ExcelHost host(b.Build());
  RangeOf(host, u"C5:D6")->DoActivate();
  EXPECT_EQ(host.ActiveWorkbook().Sheet(0).view.activeCell, (model::CellRef{5, 3}));
  ASSERT_EQ(host.Activations().size(), 1u);
  EXPECT_EQ(host.Activations()[0], (model::CellRef{5, 3}));
  // A cell of a sheet that is not active cannot be activated.
  auto other = host.Application()->GetRange(_variant_t(u"T!A1"));
  EXPECT_EQ(ErrorOf([&] { other->DoActivate(); }), kXlError);
}

}  // namespace
}  // namespace qg::host
