// The members that return a formula give it in Excel's form whatever form the file stored:
// Range.Formula, FormatCondition.Formula1 / Formula2 and Name.RefersTo.
#include "host/excel/tests/test_util.h"

namespace qg::host {
namespace {

using namespace testing;
using model::ConditionalRule;

struct FormulaCase {
  const char* cell;
  const char16_t* stored;
  const char* expected;  // as Excel's object model returns it
};

TEST(FormulaText, RangeFormulaInExcelsForm) {
  const FormulaCase cases[] = {
      {"A1", u"=sum(b1:b3)", "=SUM(B1:B3)"},
      {"A2", u"=_xlfn.IFS($b1>1,\"low\",true,\"high\")", "=IFS($B1>1,\"low\",TRUE,\"high\")"},
      {"A3", u"='my data'!a1&\"abc\"", "='my data'!A1&\"abc\""},
      {"A4", u"=if( b2 > 0 , b2 , 0 )", "=IF( B2 > 0 , B2 , 0 )"},
      {"A5", u"=SUM(B1:B3)", "=SUM(B1:B3)"},
      {"A6", u"=Totals*rate", "=Totals*rate"},
  };
  WorkbookBuilder b;
  auto sheet = b.Sheet(u"S");
  for (const auto& c : cases) sheet.Formula(c.cell, c.stored, 1.0);
  ExcelHost host(b.Build());
  for (const auto& c : cases)
    EXPECT_EQ(Utf8(RangeOf(host, std::u16string(c.cell, c.cell + 2))->GetFormula().ToString()), c.expected) << c.cell;

  // Each cell of a multi-cell range's array takes the same form.
  _variant_t all = RangeOf(host, u"A1:A2")->GetFormula();
  ASSERT_EQ(all.vt, VT_ARRAY | VT_VARIANT);
  LONG idx[2] = {2, 1};
  VARIANT* second = nullptr;
  ASSERT_EQ(SafeArrayPtrOfIndex(all.parray, idx, reinterpret_cast<void**>(&second)), S_OK);
  EXPECT_EQ(Utf8(BstrView(second->bstrVal)), "=IFS($B1>1,\"low\",TRUE,\"high\")");
}

TEST(FormulaText, ConditionFormulasInExcelsForm) {
  ConditionalRule between;
  between.type = excel::xlCellValue;
  between.op = excel::xlBetween;
  between.formulas = {u"=$a1", u"=_xlfn.MAXIFS($c:$c,$b:$b,\"x\")"};
  ConditionalRule expression;
  expression.type = excel::xlExpression;
  expression.formulas = {u"=and($a1>4,isnumber(b$1))"};
  WorkbookBuilder b;
  b.Sheet(u"S").Condition("A1:B9", between).Condition("A1:B9", expression);
  ExcelHost host(b.Build());
  auto fcs = RangeOf(host, u"B2")->GetFormatConditions();
  ASSERT_EQ(fcs->GetCount(), 2);
  auto c1 = CComPtr<excel::FormatCondition>(fcs->GetItem(_variant_t(1L)));
  EXPECT_EQ(Utf8(c1->GetFormula1()), "=$A1");
  EXPECT_EQ(Utf8(c1->GetFormula2()), "=MAXIFS($C:$C,$B:$B,\"x\")");
  EXPECT_EQ(Utf8(CComPtr<excel::FormatCondition>(fcs->GetItem(_variant_t(2L)))->GetFormula1()), "=AND($A1>4,ISNUMBER(B$1))");
}

TEST(FormulaText, NameRefersToInExcelsForm) {
  WorkbookBuilder b;
  b.Sheet(u"Data").Value("B2", 1.0);
  b.Name(u"Picked", u"=data!$b$2:$c$3");
  ExcelHost host(b.Build());
  _variant_t v = RangeOf(host, u"B2:C3")->GetName();
  ASSERT_EQ(v.vt, VT_DISPATCH);
  EXPECT_EQ(Utf8(CComPtr<excel::Name>(v.pdispVal)->GetRefersTo().ToString()), "=data!$B$2:$C$3");
}

}  // namespace
}  // namespace qg::host
