// Table tests of the worksheet functions over the shared small workbook.
#include <gtest/gtest.h>

#include "host/formula/tests/eval_test_util.h"

namespace qg::formula::testing {
namespace {

using FunctionsTest = FormulaTableTest;

// The expected values rest on the fixture's cells: B1 has nine characters with "pie" at 7. SEARCH
// folds case and takes wildcards, with ~ making the next * or ? literal, while FIND is exact, so
// FIND("?","a?") is 2. A start argument moves where the search begins, not where counting does:
// SEARCH("a","banana",3) skips the a at 2 and answers 4.
TEST_F(FunctionsTest, Text) {
  // A start past the end gives empty text in MID, but a start of 0 is an error. The REPT row asks
  // for 2 * 20000 = 40000 characters and is refused. CHAR(128) is the euro sign rather than
  // U+0080, and CODE has to map it back to 128.
  Check({
      {u"=LEN(B1)", N(9)},
      {u"=LEN(A6)", N(0)},
      {u"=LEN(12.5)", N(4)},
      {u"=TRIM(B3)", S(u"two words")},
      {u"=LEN(TRIM(B3))", N(9)},
      {u"=TRIM(\"\u3000a\")", S(u"\u3000a")},  // only U+0020 is trimmed
      {u"=SEARCH(\"pie\",B1)", N(7)},
      {u"=SEARCH(\"PIE\",B1)", N(7)},
      {u"=SEARCH(\"p?e\",B1)", N(3)},  // "ple" of "Apple"
      {u"=SEARCH(\"p?e\",B1,4)", N(7)},
      {u"=SEARCH(\"a*e\",B1)", N(1)},
      {u"=SEARCH(\"*\",B1)", N(1)},
      {u"=SEARCH(\"~*\",\"a*b\")", N(2)},
      {u"=SEARCH(\"~?\",\"ab?\")", N(3)},
      {u"=SEARCH(\"?\",\"\")", E(ErrorCode::Value)},
      {u"=SEARCH(\"x\",B1)", E(ErrorCode::Value)},
      {u"=SEARCH(\"a\",\"banana\",3)", N(4)},
      {u"=SEARCH(\"a\",\"banana\",0)", E(ErrorCode::Value)},
      {u"=SEARCH(\"\",\"abc\")", N(1)},
      {u"=SEARCH(1,\"a1\")", N(2)},
      {u"=FIND(\"A\",\"banana\")", E(ErrorCode::Value)},
      {u"=FIND(\"a\",\"bAnana\")", N(4)},
      {u"=FIND(\"?\",\"a?\")", N(2)},
      {u"=LEFT(\"abc\")", S(u"a")},
      {u"=LEFT(\"abc\",2)", S(u"ab")},
      {u"=LEFT(\"abc\",-1)", E(ErrorCode::Value)},
      {u"=RIGHT(\"abc\",5)", S(u"abc")},
      {u"=RIGHT(\"abc\",2)", S(u"bc")},
      {u"=RIGHT(1234)", S(u"4")},
      {u"=MID(\"abcdef\",2,3)", S(u"bcd")},
      {u"=MID(\"abc\",5,1)", S(u"")},
      {u"=MID(\"abc\",0,1)", E(ErrorCode::Value)},
      {u"=UPPER(\"a\u00e9z\")", S(u"A\u00c9Z")},
      {u"=LOWER(\"ABC\u0416\")", S(u"abc\u0436")},
      {u"=PROPER(\"hello wORLD\")", S(u"Hello World")},
      {u"=EXACT(\"a\",\"A\")", B(false)},
      {u"=EXACT(1,\"1\")", B(true)},
      {u"=VALUE(\"1.5\")", N(1.5)},
      {u"=VALUE(\"x\")", E(ErrorCode::Value)},
      {u"=VALUE(TRUE)", E(ErrorCode::Value)},
      {u"=CONCATENATE(\"a\",1,TRUE,A6)", S(u"a1TRUE")},
      {u"=CONCAT(A1:A4)", S(u"123abc")},
      {u"=REPT(\"ab\",3)", S(u"ababab")},
      {u"=REPT(\"ab\",20000)", E(ErrorCode::Value)},
      {u"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", S(u"a+b+c")},
      {u"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", S(u"a-b+c")},
      {u"=CHAR(65)", S(u"A")},
      {u"=CHAR(128)", S(u"\u20ac")},
      {u"=CODE(\"\u20ac\")", N(128)},
      {u"=CODE(\"\")", E(ErrorCode::Value)},
  });
}

// Rounding follows the decimal digits as written. The double nearest 2.675 lies slightly below it,
// yet the result must be 2.68. Only 15 significant digits survive, so 123456789012345678 becomes
// 123456789012346 followed by three zeros. In a two-section format the second section takes
// negatives and supplies its own sign marks, hence "(1.5)" without a minus.
TEST_F(FunctionsTest, TextFormats) {
  // Text that reads as a number is converted before formatting, so "3" gives "3.0", while "abc"
  // passes through untouched. An empty format is valid and yields empty text, but one of 40 zeros
  // is refused.
  Check({
      {u"=TEXT(1234.567,\"0.00\")", S(u"1234.57")},
      {u"=TEXT(1234.567,\"#,##0\")", S(u"1,235")},
      {u"=TEXT(1234567.891,\"#,##0.00\")", S(u"1,234,567.89")},
      {u"=TEXT(0.256,\"0%\")", S(u"26%")},
      {u"=TEXT(0.256,\"0.0%\")", S(u"25.6%")},
      {u"=TEXT(-1.5,\"0.0\")", S(u"-1.5")},
      {u"=TEXT(-1.5,\"0.0;(0.0)\")", S(u"(1.5)")},
      {u"=TEXT(5,\"0\")", S(u"5")},
      {u"=TEXT(5,\"000\")", S(u"005")},
      {u"=TEXT(0.5,\"#.##\")", S(u".5")},
      {u"=TEXT(2.675,\"0.00\")", S(u"2.68")},
      {u"=TEXT(5,\"\"\"$\"\"0.00\")", S(u"$5.00")},
      {u"=TEXT(1/3,\"General\")", S(u"0.333333333333333")},
      {u"=TEXT(\"abc\",\"0\")", S(u"abc")},
      {u"=TEXT(\"3\",\"0.0\")", S(u"3.0")},
      {u"=TEXT(0.5,\"@\")", S(u"0.5")},
      {u"=TEXT(1,\"\")", S(u"")},
      {u"=TEXT(1,REPT(\"0\",40))", E(ErrorCode::Value)},
      {u"=TEXT(123456789012345678,\"0\")", S(u"123456789012346000")},
      {u"=TEXT(0.000123,\"0.00000\")", S(u"0.00012")},
      {u"=TEXT(45292,\"yyyy-mm-dd\")", E(ErrorCode::Value)},  // date formats need the context's formats
  });
}

// The context's number formats take precedence over the built-in formatter.
TEST_F(FunctionsTest, TextUsesTheContextsNumberFormats) {
  // Only FormatNumber is overridden; everything else, including the workbook contents and the
  // clock, comes from SheetContext as it stands after construction.
  class Formatting : public SheetContext {
   public:
    std::optional<std::u16string> FormatNumber(double x, std::u16string_view format) const override {
      // The "?" branch makes a wrong serial visible: if TEXT passed on anything but 45292, the
      // first expectation below would fail.
      if (format == u"yyyy") return x == 45292 ? u"2024" : u"?";
      // An empty optional means the context does not handle this format, which sends TEXT back to
      // its built-in formatter.
      return std::nullopt;
    }
  } fmt;
  EXPECT_TRUE(SameValue(engine.Evaluate(u"=TEXT(45292,\"yyyy\")", fmt), S(u"2024")));
  // This format is declined by the context above, so "5.0" can only come from the fallback.
  EXPECT_TRUE(SameValue(engine.Evaluate(u"=TEXT(5,\"0.0\")", fmt), S(u"5.0")));
}

// Arguments typed directly are converted, so SUM(1,"2",TRUE) is 1+2+1 = 4, but text and booleans
// inside arrays or ranges are skipped. That is why SUM(A1:A10) is 1+2+3+8+10 = 24 even though A9
// holds the text "3". Errors are not skipped: one in D1 becomes the result.
TEST_F(FunctionsTest, MathAndRounding) {
  // MOD takes the sign of the divisor: -3 - 2*floor(-1.5) = 1, and 3 - (-2)*floor(-1.5) = -1. INT
  // rounds down and TRUNC towards zero, so they differ on negatives. FLOOR(0.3,0.1) guards against
  // binary error: the quotient comes out just under 3, and a plain floor would give 0.2. ROW() and
  // COLUMN() without arguments expect the fixture's active cell to be C7.
  Check({
      {u"=SUM(A1:A10)", N(24)},
      {u"=SUM(1,\"2\",TRUE)", N(4)},
      {u"=SUM(1,)", N(1)},
      {u"=SUM(A1:A3,10)", N(16)},
      {u"=SUM(D1,1)", E(ErrorCode::NA)},
      {u"=SUM(\"x\")", E(ErrorCode::Value)},
      {u"=SUM({1,\"2\",TRUE})", N(1)},  // arrays keep only their numbers
      {u"=PRODUCT(A1:A3,2)", N(12)},
      {u"=SUMPRODUCT(A1:A3,A1:A3)", N(14)},
      {u"=SUMPRODUCT({1,2},{3,4})", N(11)},
      {u"=SUMPRODUCT(A1:A3,A1:A2)", E(ErrorCode::Value)},
      {u"=SUMPRODUCT(A1:A5)", N(6)},
      {u"=SUMPRODUCT(A7:A8,D1:D2)", E(ErrorCode::NA)},
      {u"=SUMIF(E1:E8,\">5\")", N(25)},
      {u"=SUMIF(E1:E8,\"abc\",A1:A8)", N(3)},
      {u"=SUMIF(E1:E8,\"\",A1:A8)", N(0)},  // E7 is blank: A7 holds ""
      {u"=SUMIF(A1:A3,\"\",E1:E3)", N(0)},
      {u"=AVERAGEIF(E1:E8,\">5\")", N(12.5)},
      {u"=AVERAGEIF(E1:E8,\">100\")", E(ErrorCode::Div0)},
      {u"=ABS(-2)", N(2)},
      {u"=SIGN(-0.1)", N(-1)},
      {u"=SQRT(16)", N(4)},
      {u"=SQRT(-1)", E(ErrorCode::Num)},
      {u"=POWER(2,10)", N(1024)},
      {u"=ROUND(2.675,2)", N(2.68)},
      {u"=ROUND(-2.5,0)", N(-3)},
      {u"=ROUND(2.5,0)", N(3)},
      {u"=ROUND(1234,-2)", N(1200)},
      {u"=ROUND(1.005,2)", N(1.01)},
      {u"=ROUNDDOWN(-2.7,0)", N(-2)},
      {u"=ROUNDDOWN(3.14159,3)", N(3.141)},
      {u"=ROUNDUP(2.1,0)", N(3)},
      {u"=ROUNDUP(-2.1,0)", N(-3)},
      {u"=ROUNDUP(3,0)", N(3)},
      {u"=TRUNC(-2.7)", N(-2)},
      {u"=INT(-2.5)", N(-3)},
      {u"=INT(2.9)", N(2)},
      {u"=MOD(5,3)", N(2)},
      {u"=MOD(-3,2)", N(1)},
      {u"=MOD(3,-2)", N(-1)},
      {u"=MOD(1,0)", E(ErrorCode::Div0)},
      {u"=MOD(45292.75,1)", N(0.75)},
      {u"=FLOOR(2.7,1)", N(2)},
      {u"=FLOOR(-2.5,2)", N(-4)},
      {u"=FLOOR(-2.5,-2)", N(-2)},
      {u"=FLOOR(2.5,-1)", E(ErrorCode::Num)},
      {u"=FLOOR(0.3,0.1)", N(0.3)},
      {u"=FLOOR(5,0)", E(ErrorCode::Div0)},
      {u"=CEILING(2.1,0.5)", N(2.5)},
      {u"=CEILING(-2.5,2)", N(-2)},
      {u"=CEILING(4,2)", N(4)},
      {u"=ROW()", N(7)},
      {u"=COLUMN()", N(3)},
      {u"=ROW(B5)", N(5)},
      {u"=COLUMN(D1)", N(4)},
      {u"=COLUMN($AB$3)", N(28)},
      {u"=ROW(1)", E(ErrorCode::Value)},
      {u"=ROWS(A1:B3)", N(3)},
      {u"=COLUMNS({1,2,3})", N(3)},
  });
}

// The numbers in A1:A10 are 1, 2, 3, 8 and 10, which gives the median 3 and rank 2 for 8. COUNTA
// (9) and COUNTBLANK (2) add up to 11 over ten cells because the empty text in A7 counts in both.
// Whole columns include the rows that were never filled: 1048576 rows less the 8 non-blank ones in
// A leave 1048568.
TEST_F(FunctionsTest, Statistics) {
  // PERCENTILE interpolates: 0.5 * (4-1) = 1.5 steps from the smallest lands halfway between 2 and
  // 3. The squared deviations of 1 to 4 from 2.5 add up to 5, so VAR is 5/3 and STDEVP is the root
  // of 5/4. STDEV divides by the count less one, which is zero for a single value.
  Check({
      {u"=AVERAGE(A1:A3)", N(2)},
      {u"=AVERAGE(A4)", E(ErrorCode::Div0)},
      {u"=AVERAGE(1,TRUE)", N(1)},
      {u"=MIN(A1:A10)", N(1)},
      {u"=MAX(A:A)", N(10)},
      {u"=MAX(A4:A7)", N(0)},
      {u"=MEDIAN(A1:A10)", N(3)},
      {u"=COUNT(A1:A10)", N(5)},
      {u"=COUNT(1,\"2\",\"x\",TRUE)", N(3)},
      {u"=COUNT(D1:D2)", N(0)},
      {u"=COUNTA(A1:A10)", N(9)},
      {u"=COUNTA(D1:D2,1)", N(3)},
      {u"=COUNTBLANK(A1:A10)", N(2)},
      {u"=COUNTBLANK(A:A)", N(1048568)},
      {u"=COUNTBLANK(1)", E(ErrorCode::Value)},
      {u"=COUNTIF(E1:E8,5)", N(2)},  // 5 and the text "5"
      {u"=COUNTIF(E1:E8,\"5\")", N(2)},
      {u"=COUNTIF(E1:E8,\">5\")", N(2)},
      {u"=COUNTIF(E1:E8,\"<=10\")", N(2)},
      {u"=COUNTIF(E1:E8,\"=abc\")", N(1)},
      {u"=COUNTIF(E1:E8,\"ABC\")", N(1)},
      {u"=COUNTIF(E1:E8,\"ab*\")", N(2)},
      {u"=COUNTIF(E1:E8,\"a?c\")", N(1)},
      {u"=COUNTIF(E1:E8,\"*\")", N(3)},  // text only: "abc", "Abd", "5"
      {u"=COUNTIF(E1:E8,\"<>abc\")", N(7)},
      {u"=COUNTIF(E1:E8,\">b\")", N(0)},
      {u"=COUNTIF(E1:E8,\"<b\")", N(3)},
      {u"=COUNTIF(E1:E8,\"\")", N(1)},
      {u"=COUNTIF(A1:A10,\"\")", N(2)},   // blank A6 and empty text A7
      {u"=COUNTIF(A1:A10,\"=\")", N(1)},  // blank cells only
      {u"=COUNTIF(A1:A10,\"<>\")", N(9)},
      {u"=COUNTIF(E1:E8,TRUE)", N(1)},
      {u"=COUNTIF(E1:E8,\"TRUE\")", N(1)},
      {u"=COUNTIF(D1:D2,\"#N/A\")", N(1)},
      {u"=COUNTIF(D1:D2,NA())", N(1)},
      {u"=COUNTIF(E:E,\"\")", N(1048569)},
      {u"=COUNTIF(E:E,5)", N(2)},
      {u"=COUNTIF(B5,\">=2024-01-01\")", N(1)},
      {u"=COUNTIF(5,5)", E(ErrorCode::Value)},
      {u"=COUNTIFS(E1:E8,\">0\",A1:A8,\">1\")", N(2)},  // E2=10 with A2=2, E8=15 with A8=8
      {u"=COUNTIFS(E1:E8,\">0\",A1:A7,\">1\")", E(ErrorCode::Value)},
      {u"=LARGE(A1:A10,1)", N(10)},
      {u"=LARGE(A1:A10,2)", N(8)},
      {u"=SMALL(A1:A10,1)", N(1)},
      {u"=LARGE(A1:A3,4)", E(ErrorCode::Num)},
      {u"=LARGE({3,1,2},0)", E(ErrorCode::Num)},
      {u"=RANK(8,A1:A10)", N(2)},
      {u"=RANK(8,A1:A10,1)", N(4)},
      {u"=RANK(4,A1:A10)", E(ErrorCode::NA)},
      {u"=PERCENTILE({1,2,3,4},0.5)", N(2.5)},
      {u"=PERCENTILE({1,2,3,4},1.5)", E(ErrorCode::Num)},
      {u"=STDEV(1,2,3,4)", N(1.2909944487358056)},
      {u"=STDEVP(1,2,3,4)", N(1.118033988749895)},
      {u"=STDEV(1)", E(ErrorCode::Div0)},
      {u"=VAR(1,2,3,4)", N(1.6666666666666667)},
  });
}

TEST_F(FunctionsTest, Lookup) {
  // INDEX over a range must return a reference, not just a value, or A1:INDEX(A:A,3) could not
  // form A1:A3. An index of 0 selects the whole row or column, which for the 2 by 2 array yields a
  // column of 2 and 4.
  Check({
      {u"=MATCH(8,A1:A10,0)", N(8)},
      {u"=MATCH(\"ABC\",A1:A10,0)", N(4)},
      {u"=MATCH(\"a*\",A1:A10,0)", N(4)},
      {u"=MATCH(\"3\",A1:A10,0)", N(9)},  // text matches text only
      {u"=MATCH(4,A1:A10,0)", E(ErrorCode::NA)},
      {u"=MATCH(2.5,{1,2,3})", N(2)},
      {u"=MATCH(0,{1,2,3})", E(ErrorCode::NA)},
      {u"=MATCH(2.5,{3,2,1},-1)", N(1)},
      {u"=MATCH(2,{3,2,1},-1)", N(2)},
      {u"=MATCH(1,A1:B2,0)", E(ErrorCode::NA)},
      {u"=ISNUMBER(MATCH($A$8,$A:$A,0))", B(true)},
      {u"=VLOOKUP(2,A1:B3,2,FALSE)", S(u"banana")},
      {u"=VLOOKUP(2.5,A1:B3,2)", S(u"banana")},
      {u"=VLOOKUP(2,A1:B3,3,FALSE)", E(ErrorCode::Ref)},
      {u"=VLOOKUP(2,A1:B3,0,FALSE)", E(ErrorCode::Value)},
      {u"=VLOOKUP(9,A1:B3,2,FALSE)", E(ErrorCode::NA)},
      {u"=HLOOKUP(\"b\",{\"a\",\"b\";1,2},2,FALSE)", N(2)},
      {u"=INDEX(A1:A10,3)", N(3)},
      {u"=INDEX(A1:B3,2,2)", S(u"banana")},
      {u"=INDEX(E1:E8,1)*2", N(10)},
      {u"=INDEX(A1:E1,5)", N(5)},  // one row: the index is the column
      {u"=INDEX(A1:A3,4)", E(ErrorCode::Ref)},
      {u"=SUM(A1:INDEX(A:A,3))", N(6)},
      {u"=SUM(INDEX(A1:B3,0,1))", N(6)},
      {u"=INDEX({1,2;3,4},2,1)", N(3)},
      {u"=INDEX({1,2,3},2)", N(2)},
      {u"=INDEX({1,2;3,4},0,2)", Arr(2, 1, {N(2), N(4)})},
  });
}

// Serial 60 is kept for a 29 February that 1900 did not have, so 28 February is 59 and 1 March is
// 61. Months and days outside their range carry over: month 13 of 2024 is January 2025 (45292 +
// 366 = 45658), and month -11 is January 2023 (45292 - 365 = 44927). Years below 1900 have 1900
// added, so 99 means 1999.
TEST_F(FunctionsTest, Dates1900) {
  // The second WEEKDAY argument picks the first day and the base: Monday 45292 is 2 when weeks
  // start on Sunday, 1 or 0 under types 2 and 3, and 7 under type 12, whose week starts on
  // Tuesday. TODAY and NOW need the fixture's clock fixed at 45292.75, which is 18:00. The MINUTE
  // and SECOND rows use fractions that binary cannot hold exactly, so plain truncation could land
  // one unit low.
  Check({
      {u"=DATE(2024,1,1)", N(45292)},
      {u"=DATE(1900,1,1)", N(1)},
      {u"=DATE(1900,2,28)", N(59)},
      {u"=DATE(1900,2,29)", N(60)},  // the day that never was
      {u"=DATE(1900,3,1)", N(61)},
      {u"=DATE(1900,1,0)", N(0)},
      {u"=DATE(2024,13,1)", N(45658)},
      {u"=DATE(2024,1,0)", N(45291)},
      {u"=DATE(2024,0,1)", N(45261)},
      {u"=DATE(2024,-11,1)", N(44927)},
      {u"=DATE(99,1,1)", N(36161)},
      {u"=DATE(9999,12,31)", N(2958465)},
      {u"=DATE(10000,1,1)", E(ErrorCode::Num)},
      {u"=DATE(-1,1,1)", E(ErrorCode::Num)},
      {u"=DATE(1900,1,-1)", E(ErrorCode::Num)},
      {u"=DAY(60)", N(29)},
      {u"=MONTH(60)", N(2)},
      {u"=DAY(61)", N(1)},
      {u"=MONTH(61)", N(3)},
      {u"=YEAR(0)", N(1900)},
      {u"=MONTH(0)", N(1)},
      {u"=DAY(0)", N(0)},
      {u"=YEAR(45292.9)", N(2024)},
      {u"=YEAR(-1)", E(ErrorCode::Num)},
      {u"=YEAR(2958466)", E(ErrorCode::Num)},
      {u"=YEAR(\"2024-03-15\")", N(2024)},
      {u"=DAY(\"x\")", E(ErrorCode::Value)},
      {u"=WEEKDAY(45292)", N(2)},  // a Monday
      {u"=WEEKDAY(45292,2)", N(1)},
      {u"=WEEKDAY(45292,3)", N(0)},
      {u"=WEEKDAY(45298)", N(1)},  // Sunday
      {u"=WEEKDAY(45298,2)", N(7)},
      {u"=WEEKDAY(45298,3)", N(6)},
      {u"=WEEKDAY(45292,11)", N(1)},
      {u"=WEEKDAY(45292,12)", N(7)},
      {u"=WEEKDAY(45292,17)", N(2)},
      {u"=WEEKDAY(1)", N(1)},      // 1900-01-01 counts as a Sunday
      {u"=WEEKDAY(0)", N(7)},
      {u"=WEEKDAY(61)", N(5)},     // 1900-03-01, a Thursday
      {u"=WEEKDAY(45292,4)", E(ErrorCode::Num)},
      {u"=WEEKDAY(-1)", E(ErrorCode::Num)},
      {u"=TODAY()", N(45292)},
      {u"=NOW()", N(45292.75)},
      {u"=HOUR(NOW())", N(18)},
      {u"=MINUTE(0.5+1/1440)", N(1)},
      {u"=SECOND(1/86400*30)", N(30)},
      {u"=TIME(18,0,0)", N(0.75)},
      {u"=EDATE(45292,1)", N(45323)},
      {u"=EDATE(DATE(2024,1,31),1)", N(45351)},  // clipped to 2024-02-29
      {u"=EOMONTH(45292,1)", N(45351)},
      {u"=EOMONTH(45292,-1)", N(45291)},
      {u"=DATEVALUE(\"2024-01-01\")", N(45292)},
      {u"=DATEVALUE(\"5\")", E(ErrorCode::Value)},
  });
}

// The 1904 system counts from 0 on 1904-01-01 and runs 1462 behind the 1900 one: 45292 - 1462 =
// 43830, and the last day, 2958465, becomes 2957003.
TEST_F(FunctionsTest, Dates1904) {
  // Both settings must come before Check, because the formulas read the date system and the clock
  // while they are evaluated.
  ctx.set_dates(DateSystem::k1904);
  ctx.set_now(43830.5);  // 2024-01-01 12:00 in the 1904 system
  // The last row checks that dates written as text follow the workbook's system too: it converts
  // to 43830.25 and floors to 43830. Read by the 1900 system it would be 45292 and the comparison
  // would be false.
  Check({
      {u"=DATE(1904,1,1)", N(0)},
      {u"=DATE(1904,1,2)", N(1)},
      {u"=DATE(2024,1,1)", N(43830)},
      {u"=DATE(1903,12,31)", E(ErrorCode::Num)},
      {u"=DATE(9999,12,31)", N(2957003)},
      {u"=YEAR(0)", N(1904)},
      {u"=DAY(0)", N(1)},
      {u"=WEEKDAY(0)", N(6)},  // 1904-01-01 was a Friday
      {u"=WEEKDAY(43830)", N(2)},
      {u"=TODAY()", N(43830)},
      {u"=FLOOR(\"2024-01-01 06:00\",1)=TODAY()", B(true)},
  });
}

}  // namespace
}  // namespace qg::formula::testing
