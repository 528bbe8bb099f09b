// Bad format codes and odd values: never a crash, General as the way out; locale independence.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <vector>

#include "host/numfmt/number_format.h"
#include "host/numfmt/tests/test_util.h"

namespace qg::numfmt {
namespace {

using testing::N;
using testing::T;
using testing::U8;
using testing::Time;

TEST(BadCodes, FallBackToGeneral) {
  for (std::u16string_view code : {std::u16string_view(u"\"unterminated"), std::u16string_view(u"0.00\\"),
                                   std::u16string_view(u"0_"), std::u16string_view(u"0*"),
                                   std::u16string_view(u"[Red0.00"), std::u16string_view(u"[>abc]0"),
                                   std::u16string_view(u"[>]0"), std::u16string_view(u"0;0;0;@;0")}) {
    NumberFormat f(code);
    EXPECT_FALSE(f.valid()) << U8(code);
    EXPECT_FALSE(f.error().empty()) << U8(code);
    EXPECT_TRUE(f.IsGeneral()) << U8(code);
    EXPECT_EQ(U8(f.Format(N(1234.5), {}).text), "1234.5") << U8(code);
    EXPECT_EQ(U8(f.Format(T(u"abc"), {}).text), "abc") << U8(code);
  }
  EXPECT_FALSE(NumberFormat(std::u16string(2000, u'0')).valid());
  // Unknown brackets and stray letters are shown or skipped, not refused.
  NumberFormat odd(u"[NatNum1][$-411]0 kg");
  EXPECT_TRUE(odd.valid());
  EXPECT_EQ(U8(odd.Format(N(5), {}).text), "5 kg");
  EXPECT_TRUE(NumberFormat(u"[Color99]0").valid());  // colour out of range: ignored
  EXPECT_EQ(NumberFormat(u"[Color99]0").Format(N(5), {}).colorIndex, 0);
}

TEST(BadCodes, NonFiniteNumbersShowNum) {
  EXPECT_EQ(U8(FormatCellValue(N(std::numeric_limits<double>::quiet_NaN()), u"0.00", {}).text), "#NUM!");
  EXPECT_EQ(U8(FormatCellValue(N(std::numeric_limits<double>::infinity()), u"General", {}).text), "#NUM!");
}

// Random codes built from the format alphabet, formatted with awkward values: must not crash,
// hang or produce absurdly long texts.
TEST(BadCodes, RandomCodesNeverCrash) {
  const std::u16string alphabet = u"0#?.,%E+-/@\"\\_*[]<>=;$ ymdhsAMP/:General3Red";
  std::mt19937 rng(12345);
  const std::vector<double> values = {0, -0.5, 1.5, -1234.5678, 1e300, -1e-300, 45000.75, 1e15, 2958466};
  for (int i = 0; i < 3000; ++i) {
    std::u16string code;
    int len = static_cast<int>(rng() % 24);
    for (int k = 0; k < len; ++k) code.push_back(alphabet[rng() % alphabet.size()]);
    NumberFormat f(code);
    for (double v : values) {
      FormatContext ctx;
      ctx.date1904 = (i & 1) != 0;
      if (i % 3 == 0) ctx.columnWidthPt = 40;
      FormatResult r = f.Format(N(v), ctx);
      EXPECT_LT(r.text.size(), 2000u) << U8(code);
    }
    f.Format(T(u"text"), {});
  }
}

struct CommaLocale : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Installs a comma-decimal C locale: one of the machine's, or one built with localedef beside
// the test program (once per build tree). Returns false when neither is possible.
bool SetCommaDecimalCLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "nl_NL.UTF-8"}) {
    if (std::setlocale(LC_ALL, name)) return true;
  }
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return false;
  std::filesystem::path dir = exe.parent_path() / "test-locales";
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::exists(dir / "de_DE.UTF-8")) {
    std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(dir / "de_DE.UTF-8")) return false;
  }
  setenv("LOCPATH", dir.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(Locale, OutputDoesNotFollowTheProcessLocale) {
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaLocale));
  const bool cLocale = SetCommaDecimalCLocale();
  if (cLocale) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    ASSERT_STREQ(buf, "1,5");  // the locale is really in force
  }
  std::ostringstream probe;
  probe << 1.5;
  ASSERT_EQ(probe.str(), "1,5");

  EXPECT_EQ(U8(FormatCellValue(N(1234.5), u"#,##0.00", {}).text), "1,234.50");
  EXPECT_EQ(U8(FormatCellValue(N(1234.5), u"General", {}).text), "1234.5");
  EXPECT_EQ(U8(FormatCellValue(N(0.000123456789), u"General", {}).text), "0.000123457");
  EXPECT_EQ(U8(FormatCellValue(N(12345), u"0.00E+00", {}).text), "1.23E+04");
  EXPECT_EQ(U8(FormatCellValue(N(2), u"[>1.5]\"big\";0", {}).text), "big");
  EXPECT_EQ(U8(FormatCellValue(N(Time(0, 0, 1.5)), u"mm:ss.0", {}).text), "00:01.5");

  std::setlocale(LC_ALL, "C");
  std::locale::global(previous);
  if (!cLocale) GTEST_SKIP() << "no comma-decimal C locale here (checked the C++ locale only)";
}

}  // namespace
}  // namespace qg::numfmt

namespace qg::numfmt {
namespace {

TEST(NumberFormatObject, CacheSharesParsedFormats) {
  auto a = NumberFormat::Get(u"0.00%");
  auto b = NumberFormat::Get(std::u16string(u"0.00%"));
  auto c = NumberFormat::Get(u"0.0%");
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  EXPECT_EQ(a->code(), u"0.00%");
  // Alternating codes through FormatCellValue keep their own results.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(testing::U8(FormatCellValue(testing::N(0.5), u"0.00%", {}).text), "50.00%");
    EXPECT_EQ(testing::U8(FormatCellValue(testing::N(0.5), u"0.0%", {}).text), "50.0%");
  }
}

TEST(NumberFormatObject, Kinds) {
  struct Row { std::u16string_view code; bool date; bool general; };
  for (const Row& row : {Row{u"m/d/yyyy", true, false}, Row{u"[h]:mm", true, false},
                         Row{u"h:mm AM/PM", true, false}, Row{u"yyyy\\-mm\\-dd;@", true, false},
                         Row{u"0.00", false, false}, Row{u"\"d\"0", false, false},
                         Row{u"General", false, true}, Row{u"", false, true}, Row{u"@", false, true},
                         Row{u"[Red]General", false, true}, Row{u"\"x\"General", false, false}}) {
    NumberFormat f(row.code);
    EXPECT_EQ(f.IsDateTime(), row.date) << testing::U8(row.code);
    EXPECT_EQ(f.IsGeneral(), row.general) << testing::U8(row.code);
  }
}

TEST(NumberFormatObject, FitUsesTheCellsFont) {
  Font small = FontMetrics::Default().Resolve(FontSpec{u"Calibri", 11, false, false});
  Font big = FontMetrics::Default().Resolve(FontSpec{u"Calibri", 20, true, false});
  FormatContext ctx;
  ctx.columnWidthPt = 48;
  ctx.font = &small;
  EXPECT_EQ(testing::U8(FormatCellValue(testing::N(1234.5), u"#,##0.00", ctx).text), "1,234.50");
  ctx.font = &big;
  FormatResult r = FormatCellValue(testing::N(1234.5), u"#,##0.00", ctx);
  EXPECT_TRUE(r.overflow);
  EXPECT_EQ(r.text, std::u16string(static_cast<std::size_t>(59 / big.CharWidthPx(U'#')), u'#'));
}

}  // namespace
}  // namespace qg::numfmt
