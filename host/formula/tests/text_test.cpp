// Number/text conversions, case folding and wildcard matching, independent of the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "host/formula/number_format.h"
#include "host/formula/tests/eval_test_util.h"
#include "host/formula/text.h"

namespace qg::formula::testing {
namespace {

// Text keeps 15 significant digits, so 0.1 + 0.2 reads "0.3". The choice of notation comes after
// rounding: 999999999999999.9 has 15 integer digits but rounds up to 1E+15.
TEST(NumberToTextTest, GeneralFormatInsideFormulas) {
  const struct {
    double in;
    const char16_t* out;
  } cases[] = {
      {0, u"0"},
      {-0.0, u"0"},
      {1, u"1"},
      {-1.5, u"-1.5"},
      {0.1, u"0.1"},
      {0.1 + 0.2, u"0.3"},
      {1.0 / 3, u"0.333333333333333"},
      {100, u"100"},
      {123456789012345, u"123456789012345"},
      {1e15, u"1E+15"},
      {1234567890123456, u"1.23456789012346E+15"},
      {1e20, u"1E+20"},
      {-2.5e100, u"-2.5E+100"},
      {0.000000001, u"0.000000001"},
      {1e-10, u"1E-10"},
      {1.5e-300, u"1.5E-300"},
      {45292.75, u"45292.75"},
      {999999999999999.9, u"1E+15"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToText(c.in), c.out) << c.in;
}

// An empty optional means that the text is not a number. Thousands groups must have three digits,
// which rules out "1,23", and a sign cannot be combined with parentheses, which already mean
// negative. Dates must exist, so 29 February 2023 is refused.
TEST(TextToNumberTest, WhatArithmeticAccepts) {
  const struct {
    const char16_t* in;
    std::optional<double> out;
  } cases[] = {
      {u"3", 3},
      {u"  -3.5  ", -3.5},
      {u"+.5", 0.5},
      {u"1e3", 1000},
      {u"1E+3", 1000},
      {u"1,234,567.5", 1234567.5},
      {u"$1,000", 1000},
      {u"-$5", -5},
      {u"(7)", -7},
      {u"12%", 0.12},
      {u"2024-01-31", 45322},
      {u"2024/1/31", 45322},
      {u"1/31/2024", 45322},
      {u"1/31/24", 45322},
      {u"6:00", 0.25},
      {u"6:00 PM", 0.75},
      {u"12:00 AM", 0},
      {u"2024-01-31 12:00", 45322.5},
      {u"", std::nullopt},
      {u"abc", std::nullopt},
      {u"TRUE", std::nullopt},
      {u"1,23", std::nullopt},
      {u"1.2.3", std::nullopt},
      {u"1e", std::nullopt},
      {u"2024-02-30", std::nullopt},
      {u"2023-02-29", std::nullopt},
      {u"25:61", std::nullopt},
      {u"(-5)", std::nullopt},
      {u"--5", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = TextToNumber(c.in);
    // This must stop the test when only one side has a value, or the comparison below would read
    // an empty optional.
    ASSERT_EQ(got.has_value(), c.out.has_value()) << Narrow(c.in);
    if (got) {
      EXPECT_NEAR(*got, *c.out, 1e-9) << Narrow(c.in);
    }
  }
}

// Digits past the requested places are cut off, so rounding has to happen before the call. One
// third at 17 places shows fifteen threes and then two zeros, and 1e300 has 301 digits.
TEST(FixedDecimalTest, FifteenDigitsThenZeros) {
  EXPECT_EQ(FixedDecimal(1234.5, 2), "1234.50");
  EXPECT_EQ(FixedDecimal(0.25, 1), "0.2");  // dropped, not rounded
  EXPECT_EQ(FixedDecimal(0.04, 1), "0.0");
  EXPECT_EQ(FixedDecimal(0, 3), "0.000");
  EXPECT_EQ(FixedDecimal(7, 0), "7");
  EXPECT_EQ(FixedDecimal(1e20, 0), "100000000000000000000");
  EXPECT_EQ(FixedDecimal(1.0 / 3, 17), "0.33333333333333300");
  EXPECT_EQ(FixedDecimal(1e300, 0).size(), 301u);
}

TEST(NumbersEqualTest, FifteenDigitPrecision) {
  EXPECT_TRUE(NumbersEqual(0.1 + 0.2, 0.3));
  EXPECT_TRUE(NumbersEqual(1e300, 1e300));
  EXPECT_FALSE(NumbersEqual(1, 1.00000000000001));  // differs in the 15th digit
  // Precision is relative to the size of the numbers, so nothing except zero itself equals zero,
  // however small.
  EXPECT_FALSE(NumbersEqual(0, 1e-300));
  EXPECT_FALSE(NumbersEqual(-1, 1));
  EXPECT_EQ(RoundTo15Digits(2.675 * 100), 267.5);
}

// With whole set, the pattern must use up the entire text; without it, text may be left over after
// the match. "a*a*a" fails on "banana" because of the leading b, and a star in front repairs that.
// A tilde before an ordinary letter stands for itself.
TEST(WildcardTest, Patterns) {
  const struct {
    const char16_t* pattern;
    const char16_t* text;
    bool whole;
    bool match;
  } cases[] = {
      {u"abc", u"ABC", true, true},
      {u"a*", u"apple", true, true},
      {u"a*", u"banana", true, false},
      {u"*an*", u"banana", true, true},
      {u"b?n*", u"banana", true, true},
      {u"?", u"", true, false},
      {u"*", u"", true, true},
      {u"a*a*a", u"banana", true, false},
      {u"*a*a*a", u"banana", true, true},
      {u"~*", u"*", true, true},
      {u"~*", u"a", true, false},
      {u"~?x", u"?x", true, true},
      {u"~~", u"~", true, true},
      {u"a~b", u"a~b", true, true},
      {u"ab", u"abc", true, false},
      {u"ab", u"abc", false, true},
      {u"a?c", u"abcd", false, true},
      {u"x", u"abc", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.text, c.whole), c.match)
        << Narrow(c.pattern) << " / " << Narrow(c.text) << " whole=" << c.whole;
  }
}

TEST(CaseFoldTest, LettersBeyondAscii) {
  EXPECT_EQ(ToUpper(u"abc\u00e9\u00ff\u0101\u013a\u03b1\u03c2\u0430\u0451\uff41"),
            u"ABC\u00c9\u0178\u0100\u0139\u0391\u03a3\u0410\u0401\uff21");
  // The Greek sigma is left out here because its two small forms share one capital, so the
  // upper-case row cannot be reversed.
  EXPECT_EQ(ToLower(u"ABC\u00c9\u0178\u0100\u0139\u0391\u0410\u0401\uff21"),
            u"abc\u00e9\u00ff\u0101\u013a\u03b1\u0430\u0451\uff41");
  EXPECT_EQ(ToUpper(u"\u00f7\u00df1"), u"\u00f7\u00df1");  // division sign and sharp s stay
  EXPECT_EQ(CompareTextNoCase(u"Apple", u"apple"), 0);
  // By raw code the capital B would sort before the small a, so this holds only if case is folded
  // before comparing.
  EXPECT_LT(CompareTextNoCase(u"a", u"B"), 0);
  EXPECT_LT(CompareTextNoCase(u"ab", u"abc"), 0);
}

// Halves move away from zero: 1250 to hundreds is 1300, where rounding to even would give 1200.
TEST(RoundingTest, DecimalHalfAwayFromZero) {
  EXPECT_EQ(RoundToDigits(2.675, 2, RoundMode::kNearest), 2.68);
  EXPECT_EQ(RoundToDigits(-2.675, 2, RoundMode::kNearest), -2.68);
  EXPECT_EQ(RoundToDigits(0.5, 0, RoundMode::kNearest), 1);
  EXPECT_EQ(RoundToDigits(-0.5, 0, RoundMode::kNearest), -1);
  EXPECT_EQ(RoundToDigits(1250, -2, RoundMode::kNearest), 1300);
  EXPECT_EQ(RoundToDigits(-0.4, 0, RoundMode::kNearest), 0);
  // Negative zero compares equal to 0, so the line above cannot detect it and the sign bit is
  // checked separately.
  EXPECT_FALSE(std::signbit(RoundToDigits(-0.4, 0, RoundMode::kNearest)));
  // Ten to the power of 400 overflows a double, so a digit count this large must leave the value
  // as it is.
  EXPECT_EQ(RoundToDigits(1.23456789, 400, RoundMode::kDown), 1.23456789);
}

// Formulas read and write numbers the same way whatever the C locale says.
TEST(LocaleTest, CommaDecimalLocaleChangesNothing) {
  const char* chosen = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    // setlocale returns null for a locale that is not installed and changes the whole process when
    // it succeeds, so the loop stops at the first hit.
    if (std::setlocale(LC_ALL, name)) {
      chosen = name;
      break;
    }
  }
  if (!chosen) GTEST_SKIP() << "no comma-decimal locale installed";
  SheetContext ctx;
  FormulaEngine engine;
  // The ampersand binds more weakly than the plus, so the sum 1.75 is what becomes text, and with
  // it the decimal separator is tested.
  const Value a = engine.Evaluate(u"=1.5+0.25&\"\"", ctx);
  const Value b = engine.Evaluate(u"=\"2.5\"*2", ctx);
  const Value c = engine.Evaluate(u"=TEXT(1234.5,\"#,##0.00\")", ctx);
  // The locale is restored before any expectation runs, so later tests do not inherit the comma
  // separator.
  std::setlocale(LC_ALL, "C");
  EXPECT_TRUE(SameValue(a, S(u"1.75"))) << DebugString(a);
  EXPECT_TRUE(SameValue(b, N(5))) << DebugString(b);
  EXPECT_TRUE(SameValue(c, S(u"1,234.50"))) << DebugString(c);
}

}  // namespace
}  // namespace qg::formula::testing
