// Evaluate over the workbook model for the functions that look beyond cell values: ISFORMULA and
// CELL read the model's formulas, formats and columns, INDIRECT and OFFSET its sheets.
#include "host/excel/tests/test_util.h"

namespace qg::host {
namespace {

using namespace testing;
using model::StyleSpec;

std::unique_ptr<model::Workbook> Book() {
  WorkbookBuilder b(u"Report.xlsx", u"/data/books");
  StyleSpec twoDecimals;
  twoDecimals.numberFormat = u"0.00";
  StyleSpec right;
  right.alignment.horizontal = excel::xlRight;
  const uint32_t fixed = b.Style(twoDecimals), alignedRight = b.Style(right);
  b.Sheet(u"Data")
      .Formula("A1", u"=TODAY()", 45000.0)
      .Value("A2", 7.0)
      .Value("B1", 1.5)
      .Style("B1", fixed)
      .Value("A3", u"label")
      .Style("A3", alignedRight)
      .ColumnWidth(3, 3, 96.0);  // 128 pixels: 17.57 characters of Calibri 11
  b.Sheet(u"Other Data").Value("B2", 300.0);
  return b.Build();
}

TEST(EvaluateModel, FormulasFormatsColumnsAndSheets) {
  ExcelHost host(Book());
  auto ws = ActiveSheet(host);
  auto ev = [&](const char16_t* e) { return ws->DoEvaluate(_variant_t(e)); };
  auto text = [&](const char16_t* e) { return Utf8(ev(e).ToString()); };
  EXPECT_EQ(ev(u"ISFORMULA(A1)").boolVal, VARIANT_TRUE);
  EXPECT_EQ(ev(u"ISFORMULA(A2)").boolVal, VARIANT_FALSE);
  EXPECT_EQ(text(u"CELL(\"format\",B1)"), "F2");
  EXPECT_EQ(text(u"CELL(\"format\",A2)"), "G");
  EXPECT_EQ(text(u"CELL(\"prefix\",A3)"), "\"");
  EXPECT_EQ(double(ev(u"CELL(\"protect\",A3)")), 1.0);
  EXPECT_EQ(text(u"CELL(\"filename\",A1)"), "/data/books/[Report.xlsx]Data");
  EXPECT_EQ(text(u"CELL(\"address\",'Other Data'!B2)"), "'[Report.xlsx]Other Data'!$B$2");
  EXPECT_EQ(double(ev(u"INDIRECT(\"'Other Data'!B2\")")), 300.0);
  EXPECT_EQ(double(ev(u"SUM(OFFSET(A1,1,0,1,2))")), 7.0);

  // CELL("width"): the column's width in whole characters, and whether it is the default.
  const struct {
    const char16_t* expr;
    double width;
    bool isDefault;
  } widths[] = {{u"CELL(\"width\",C1)", 17, false}, {u"CELL(\"width\",A1)", 8, true}};
  for (const auto& w : widths) {
    _variant_t v = ev(w.expr);
    ASSERT_EQ(v.vt, VT_ARRAY | VT_VARIANT) << Utf8(w.expr);
    LONG first[1] = {1}, second[1] = {2};
    _variant_t a, b;
    SafeArrayGetElement(v.parray, first, &a);
    SafeArrayGetElement(v.parray, second, &b);
    EXPECT_EQ(double(a), w.width) << Utf8(w.expr);
    EXPECT_EQ(b.vt, VT_BOOL);
    EXPECT_EQ(b.boolVal == VARIANT_TRUE, w.isDefault) << Utf8(w.expr);
  }
}

TEST(EvaluateModel, MissingFunctionsAreNotedOnceEach) {
  ExcelHost host(Book());
  auto ws = ActiveSheet(host);
  EXPECT_TRUE(host.MissingFunctions().empty());
  for (const char16_t* e : {u"=_xludf.MyCheck(A2)>0", u"=SUM(A2)", u"=mycheck(A3)", u"=AND(A2>0,_xlfn.NEWFN(1))"}) {
    ws->DoEvaluate(_variant_t(e));
  }
  EXPECT_EQ(ErrorOf([&] { ws->DoEvaluate(_variant_t(u"=MYCHECK(1)")); }), S_OK);
  EXPECT_EQ(host.MissingFunctions(), (std::vector<std::u16string>{u"MYCHECK", u"NEWFN"}));
  // A new evaluator starts with nothing noted.
  host.SetEvaluator(nullptr);
  EXPECT_TRUE(host.MissingFunctions().empty());
}

}  // namespace
}  // namespace qg::host
