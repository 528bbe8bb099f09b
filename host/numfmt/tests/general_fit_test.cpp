// General numbers and the fit rule: what a number shows in the width of its column.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/numfmt/number_format.h"
#include "host/numfmt/tests/test_util.h"

namespace qg::numfmt {
namespace {

using testing::N;
using testing::T;
using testing::U8;

// The default column of a Calibri 11 workbook: 8.43 characters, 64 pixels, 48 points.
constexpr double kDefaultColumnPt = 48;

// A column whose text area is exactly `px` pixels.
double ColumnForTextPx(double px) { return (px + 5) * 0.75; }

Font Calibri11() { return FontMetrics::Default().Resolve(FontSpec{}); }

TEST(General, ElevenCharactersAtMost) {
  struct Row { double v; const char* expected; };
  const std::vector<Row> rows = {
      {1234567.891, "1234567.891"},
      {0.1 + 0.2, "0.3"},
      {123456789012, "1.23457E+11"},
      {1e-10, "1E-10"},
      {0.000123456789, "0.000123457"},
      {-1234.5, "-1234.5"},
      {-123456789012, "-1.23457E+11"},  // the sign does not count
      {0, "0"},
      {-0.0, "0"},
      {1e15, "1E+15"},
      {12345678901, "12345678901"},
      {99999999999.5, "1E+11"},
      {0.5, "0.5"},
      {1.0 / 3, "0.333333333"},
      {2.0 / 3, "0.666666667"},
      {100, "100"},
      {1e100, "1E+100"},
      {1.5e-300, "1.5E-300"},
      {123456.7891234, "123456.7891"},
      {0.0000123456789, "1.23457E-05"},  // more digits in scientific than in 0.000012346
      {0.00001, "0.00001"},
      {1e-9, "0.000000001"},
      {1.23e-9, "1.23E-09"},
      {123456789, "123456789"},
      {3.14159265358979, "3.141592654"},
      {1e11, "1E+11"},
      {99999999999, "99999999999"},
      {1.7976931348623157e308, "1.7977E+308"},  // three exponent digits leave four decimals
      {5e-324, "4.9407E-324"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(U8(FormatCellValue(N(row.v), u"General", {}).text), row.expected) << row.v;
    EXPECT_EQ(U8(FormatCellValue(N(row.v), u"", {}).text), row.expected) << row.v;
  }
}

TEST(General, NarrowColumnsShowFewerDigits) {
  Font font = Calibri11();
  FormatContext ctx;
  ctx.font = &font;
  ctx.columnWidthPt = kDefaultColumnPt;
  // What a default-width column shows in Excel.
  EXPECT_EQ(U8(FormatCellValue(N(3.14159265358979), u"General", ctx).text), "3.141593");
  EXPECT_EQ(U8(FormatCellValue(N(123456789), u"General", ctx).text), "1.23E+08");
  EXPECT_EQ(U8(FormatCellValue(N(12345678), u"General", ctx).text), "12345678");
  EXPECT_EQ(U8(FormatCellValue(N(-123456789), u"General", ctx).text), "-1.23E+08");
  EXPECT_EQ(U8(FormatCellValue(N(1234567.891), u"General", ctx).text), "1234568");
  EXPECT_EQ(U8(FormatCellValue(N(0.000123456789), u"General", ctx).text), "0.000123");

  // Columns cut to a given number of digit widths.
  struct Row { double v; int digits; const char* expected; };
  for (const Row& row : std::vector<Row>{{123456, 5, "1E+05"},
                                         {123456, 6, "123456"},
                                         {123456, 4, "####"},
                                         {123, 2, "##"},
                                         {5, 1, "5"},
                                         {0.5, 3, "0.5"},
                                         {0.25, 3, "0.3"},
                                         {1234.5, 4, "1235"}}) {
    ctx.columnWidthPt = ColumnForTextPx(row.digits * 7);
    FormatResult r = FormatCellValue(N(row.v), u"General", ctx);
    EXPECT_EQ(U8(r.text), row.expected) << row.v << " in " << row.digits << " digits";
    EXPECT_EQ(r.overflow, row.expected[0] == '#') << row.v;
    EXPECT_LE(font.TextWidthPx(r.text), AvailableWidthPx(ctx.columnWidthPt)) << row.v;
  }
}

TEST(Fit, NumbersThatDoNotFitBecomeHashMarks) {
  Font font = Calibri11();
  FormatContext ctx;
  ctx.font = &font;
  ctx.columnWidthPt = kDefaultColumnPt;
  FormatResult r = FormatCellValue(N(123456789), u"0.00", ctx);
  EXPECT_TRUE(r.overflow);
  EXPECT_EQ(U8(r.text), "########");  // Excel's eight marks in a default column

  // Exactly wide enough, then one pixel short.
  const double w = font.TextWidthPx(u"1,234.50");
  ctx.columnWidthPt = ColumnForTextPx(w);
  EXPECT_EQ(U8(FormatCellValue(N(1234.5), u"#,##0.00", ctx).text), "1,234.50");
  ctx.columnWidthPt = ColumnForTextPx(w - 1);
  r = FormatCellValue(N(1234.5), u"#,##0.00", ctx);
  EXPECT_TRUE(r.overflow);
  EXPECT_EQ(r.text, std::u16string(static_cast<std::size_t>(std::floor((w - 1) / 7)), u'#'));

  // Dates too.
  ctx.columnWidthPt = ColumnForTextPx(font.TextWidthPx(u"3/15/2023") - 1);
  EXPECT_TRUE(FormatCellValue(N(45000), u"m/d/yyyy", ctx).overflow);
  ctx.columnWidthPt = ColumnForTextPx(font.TextWidthPx(u"3/15/2023"));
  EXPECT_EQ(U8(FormatCellValue(N(45000), u"m/d/yyyy", ctx).text), "3/15/2023");

  // A hidden column (width 0) leaves no room for a single mark.
  ctx.columnWidthPt = 0;
  r = FormatCellValue(N(5), u"0", ctx);
  EXPECT_TRUE(r.overflow);
  EXPECT_EQ(U8(r.text), "");
}

TEST(Fit, TextsBooleansAndErrorsAreNeverReplaced) {
  FormatContext ctx;
  ctx.columnWidthPt = ColumnForTextPx(7);
  for (const CellValue& v : {T(u"A long heading that overflows"), CellValue::Boolean(true),
                             CellValue::Error(ErrorCode::Div0)}) {
    FormatResult r = FormatCellValue(v, u"0.00", ctx);
    EXPECT_FALSE(r.overflow);
    EXPECT_NE(r.text.find_first_not_of(u'#'), std::u16string::npos);
  }
  EXPECT_EQ(U8(FormatCellValue(T(u"A long heading"), u"\"[\"@\"]\"", ctx).text), "[A long heading]");
}

TEST(Fit, SkipsAreMeasuredAsTheCharacterTheyStandFor) {
  Font font = Calibri11();
  FormatContext ctx;
  ctx.font = &font;
  // "5" and a space as wide as W: room for "5 " but not for "5W".
  ctx.columnWidthPt = ColumnForTextPx(font.TextWidthPx(u"5W") - 1);
  ASSERT_LT(font.TextWidthPx(u"5 "), font.TextWidthPx(u"5W") - 1);
  EXPECT_TRUE(FormatCellValue(N(5), u"0_W", ctx).overflow);
  ctx.columnWidthPt = ColumnForTextPx(font.TextWidthPx(u"5W"));
  EXPECT_EQ(U8(FormatCellValue(N(5), u"0_W", ctx).text), "5 ");
}

TEST(Fit, FillRepeatsOverTheRoomLeft) {
  Font font = Calibri11();
  FormatContext ctx;
  ctx.font = &font;
  ctx.columnWidthPt = kDefaultColumnPt;  // 59 pixels of text
  const double avail = AvailableWidthPx(kDefaultColumnPt);
  ASSERT_EQ(avail, 59);
  // "5" is 7 pixels, "-" 4: (59 - 7) / 4 = 13 dashes in front.
  const double dash = font.CharWidthPx(U'-');
  const auto dashes = static_cast<std::size_t>(std::floor((avail - font.TextWidthPx(u"5")) / dash));
  EXPECT_EQ(FormatCellValue(N(5), u"*-0", ctx).text, std::u16string(dashes, u'-') + u"5");
  EXPECT_EQ(FormatCellValue(N(5), u"0*-", ctx).text, u"5" + std::u16string(dashes, u'-'));

  // Accounting: the currency sign at the left edge, the number at the right.
  ctx.columnWidthPt = 90;
  FormatResult r = FormatCellValue(N(1234.5), u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)", ctx);
  const std::u16string& s = r.text;
  ASSERT_GE(s.size(), 12u);
  EXPECT_EQ(U8(s.substr(0, 3)), " $ ");
  EXPECT_EQ(U8(s.substr(s.size() - 9)), "1,234.50 ");
  const double used = font.TextWidthPx(s) + font.CharWidthPx(U')') - font.CharWidthPx(U' ') +
                      font.CharWidthPx(U'(') - font.CharWidthPx(U' ');
  EXPECT_LE(used, AvailableWidthPx(90));
  EXPECT_GT(used + font.CharWidthPx(U' '), AvailableWidthPx(90));
  // A fill never makes a number overflow; a number that does not fit overflows with or without it.
  ctx.columnWidthPt = ColumnForTextPx(7);
  EXPECT_TRUE(FormatCellValue(N(12345), u"*-0", ctx).overflow);
  // Text sections fill too.
  ctx.columnWidthPt = kDefaultColumnPt;
  EXPECT_EQ(U8(FormatCellValue(T(u"ab"), u"@*.", ctx).text).substr(0, 4), "ab..");
}

TEST(Fit, AvailableWidth) {
  EXPECT_EQ(AvailableWidthPx(48), 59);   // 64 pixels less 5
  EXPECT_EQ(AvailableWidthPx(0), 0);
  EXPECT_EQ(AvailableWidthPx(-3), 0);
  EXPECT_EQ(AvailableWidthPx(3), 0);     // 4 pixels: no room
}

}  // namespace
}  // namespace qg::numfmt
