/*
 * Checks ShiftFormula on a table of formulas, each moved by a row and a column offset and compared
 * as text: relative parts move, while parts behind a dollar sign, quoted text, names and table
 * references stay.
 */
#include "host/xlsx/internal/formula_shift.h"

#include <gtest/gtest.h>

namespace qg::xlsx::detail {
namespace {

TEST(FormulaShiftTest, MovesRelativeReferencesOnly) {
  // The row offset comes first: with 3 and 3, A$1 becomes D$1 and $A1 becomes $A4. A reference
  // pushed off the sheet turns into #REF!, as A1 does one row up and XFD1, in the last column, one
  // column right.
  struct { const char16_t* formula; int dRow, dCol; const char16_t* expected; } cases[] = {
      {u"=A1+B2", 1, 0, u"=A2+B3"},
      {u"=A1+B2", 0, 2, u"=C1+D2"},
      {u"=$A$1+A$1+$A1", 3, 3, u"=$A$1+D$1+$A4"},
      {u"=SUM(A1:B3)*2", 2, 1, u"=SUM(B3:C5)*2"},
      {u"=SUM(A:A)+SUM($B:C)", 5, 1, u"=SUM(B:B)+SUM($B:D)"},
      {u"=SUM(1:2)+SUM($3:4)", 1, 9, u"=SUM(2:3)+SUM($3:5)"},
      {u"=Sheet2!A1+'My Sheet'!B$2", 1, 1, u"=Sheet2!B2+'My Sheet'!C$2"},
      {u"=\"A1\"&A1", 1, 0, u"=\"A1\"&A2"},
      {u"=\"say \"\"B2\"\"\"&B2", 1, 0, u"=\"say \"\"B2\"\"\"&B3"},
      {u"=LOG10(A1)+ATAN2(B1,C1)", 1, 0, u"=LOG10(A2)+ATAN2(B2,C2)"},
      {u"=Rate*A1+TRUE+1.5E3+2", 1, 0, u"=Rate*A2+TRUE+1.5E3+2"},
      {u"=Table1[[#This Row],[A1]]+A1", 1, 0, u"=Table1[[#This Row],[A1]]+A2"},
      {u"=A1+#REF!+#N/A", 1, 0, u"=A2+#REF!+#N/A"},
      {u"=A1-1", -1, 0, u"=#REF!-1"},
      {u"=XFD1+A1", 0, 1, u"=#REF!+B1"},
      {u"=a1+xfd2", 1, -1, u"=#REF!+XFC3"},
      {u"=ABC+AB1C", 1, 1, u"=ABC+AB1C"},
      {u"=IF(A1>0,\"x\",B1)", 0, 0, u"=IF(A1>0,\"x\",B1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShiftFormula(c.formula, c.dRow, c.dCol), c.expected) << std::u16string(c.formula).size();
}

}  // namespace
}  // namespace qg::xlsx::detail
