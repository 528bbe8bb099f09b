// Formula texts written again in the form Excel's object model gives them: the stored text
// beside what Range.Formula and FormatCondition.Formula1 return for it.
#include <gtest/gtest.h>

#include <string>

#include "host/formula/canonical.h"
#include "host/formula/tests/eval_test_util.h"

namespace qg::formula::testing {
namespace {

struct CanonicalCase {
  const char16_t* stored;
  const char16_t* expected;
};

void CheckTable(const std::vector<CanonicalCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(Narrow(CanonicalFormulaText(c.stored)), Narrow(c.expected)) << "stored " << Narrow(c.stored);
  }
}

TEST(CanonicalFormulaTest, ReferencesAndFunctionsInUpperCase) {
  CheckTable({
      {u"=sum(a1:a3)", u"=SUM(A1:A3)"},
      {u"=$a1>4", u"=$A1>4"},
      {u"=a$1<>$b$2", u"=A$1<>$B$2"},
      {u"=today()-b5>30", u"=TODAY()-B5>30"},
      {u"=Sum(A1:a3)", u"=SUM(A1:A3)"},
      {u"=sum($a:$c,2:3)", u"=SUM($A:$C,2:3)"},
      {u"=counta(b:b)", u"=COUNTA(B:B)"},
      {u"=log10(xfd1048576)", u"=LOG10(XFD1048576)"},
      // LOG10 without a parenthesis is the cell in column LOG; XFE is beyond the last column.
      {u"=log10+xfe1", u"=LOG10+xfe1"},
      {u"=a1 b1", u"=A1 B1"},
      {u"={1,\"a\";true,2}", u"={1,\"a\";TRUE,2}"},
      {u"=iferror(1/0,#n/a)", u"=IFERROR(1/0,#N/A)"},
      {u"=#ref!+a1", u"=#REF!+A1"},
      {u"=not(false)", u"=NOT(FALSE)"},
  });
}

TEST(CanonicalFormulaTest, FutureFunctionPrefixesGo) {
  CheckTable({
      {u"=_xlfn.IFS($a1>1,\"low\",TRUE,\"high\")", u"=IFS($A1>1,\"low\",TRUE,\"high\")"},
      {u"=_xlfn.MAXIFS(C:C,B:B,\"x\")>0", u"=MAXIFS(C:C,B:B,\"x\")>0"},
      {u"=_xlfn._xlws.SORT(b2:b9)", u"=SORT(B2:B9)"},
      {u"=_xlfn.LET(_xlpm.rate,0.5,_xlpm.rate*a1)", u"=LET(rate,0.5,rate*A1)"},
      {u"=_xlfn.lambda(_xlpm.x,_xlpm.x+1)(2)", u"=LAMBDA(x,x+1)(2)"},
      {u"=_xlfn.CONCAT(\"_xlfn.\",a1)", u"=CONCAT(\"_xlfn.\",A1)"},
  });
}

TEST(CanonicalFormulaTest, QuotedPartsNamesAndSpacingStayAsStored) {
  CheckTable({
      {u"=\"abc\"&a1&\"def\"", u"=\"abc\"&A1&\"def\""},
      {u"=if( a1 = \"yes\" , true , false )", u"=IF( A1 = \"yes\" , TRUE , FALSE )"},
      {u"  =sum(a1)", u"  =SUM(A1)"},
      {u"=sum(\n a1,\tb2)", u"=SUM(\n A1,\tB2)"},
      {u"='my sheet'!$a$1+Sheet2!b2", u"='my sheet'!$A$1+Sheet2!B2"},
      {u"='it''s'!a1:b2", u"='it''s'!A1:B2"},
      {u"=sheet2!a1", u"=sheet2!A1"},
      {u"=Sheet1!myName+rate", u"=Sheet1!myName+rate"},
      // Names that look like R1C1 references are no A1 references: defined names, as stored.
      {u"=r1c1+r2d2+rc", u"=r1c1+r2d2+rc"},
      {u"=A1&\"it's\"", u"=A1&\"it's\""},
      {u"=Sheet1!#REF!", u"=Sheet1!#REF!"},
      {u"=0.5*a1", u"=0.5*A1"},
  });
}

TEST(CanonicalFormulaTest, StructuredAndExternalReferencesKeepTheirBrackets) {
  CheckTable({
      {u"=Table1[Sales]*$b2", u"=Table1[Sales]*$B2"},
      {u"=sum(Table1[[#This Row],[qty]])", u"=SUM(Table1[[#This Row],[qty]])"},
      {u"=Table1[[#Headers],[a'[1']]]&a1", u"=Table1[[#Headers],[a'[1']]]&A1"},
      {u"=[1]sheet1!a1", u"=[1]sheet1!A1"},
  });
}

TEST(CanonicalFormulaTest, WhatCannotBeReadStaysAsStored) {
  CheckTable({
      {u"=\"unterminated&a1", u"=\"unterminated&a1"},
      {u"=a1+\"x", u"=A1+\"x"},
      {u"=sum(a1)+b2[", u"=SUM(A1)+B2["},
      {u"=a1 ~ b1", u"=A1 ~ b1"},
      {u"", u""},
      {u"=", u"="},
  });
}

TEST(CanonicalFormulaTest, AlternatingTextsEachGetTheirOwnForm) {
  // The remembered last text must never answer for another one.
  for (int i = 0; i < 3; ++i) {
    CheckTable({
        {u"=$a1>4", u"=$A1>4"},
        {u"=$b1>4", u"=$B1>4"},
        {u"=$b1>4", u"=$B1>4"},
        {u"=$A1>4", u"=$A1>4"},
        {u"=$a1>4", u"=$A1>4"},
    });
  }
}

// The form is what the evaluator reads too: each text evaluates as its canonical form does.
TEST_F(FormulaTableTest, CanonicalFormEvaluatesAsTheStoredText) {
  for (const char16_t* stored : {u"=sum(a1:a3)", u"=_xlfn.IFS(a1>1,\"x\",true,\"y\")", u"=if( a2 = 2 , true , false )",
                                 u"=counta(e:e)", u"='my sheet'!a1+b2"}) {
    const std::u16string canonical = CanonicalFormulaText(stored);
    EXPECT_TRUE(SameValue(engine.Evaluate(stored, ctx), engine.Evaluate(canonical, ctx))) << Narrow(stored);
  }
}

}  // namespace
}  // namespace qg::formula::testing
