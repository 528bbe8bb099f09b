// Values through format codes, against the text Excel shows for them (en-US, no column width).
// Rows marked "reasoned" follow from the documented rules where no Excel output was at hand.
#include <gtest/gtest.h>

#include <vector>

#include "host/numfmt/builtin_formats.h"
#include "host/numfmt/number_format.h"
#include "host/numfmt/tests/test_util.h"

namespace qg::numfmt {
namespace {

using testing::FormatCase;
using testing::N;
using testing::T;
using testing::Time;
using testing::U8;

void CheckTable(const std::vector<FormatCase>& table, bool date1904 = false) {
  FormatContext ctx;
  ctx.date1904 = date1904;
  for (const FormatCase& row : table) {
    FormatResult r = FormatCellValue(row.value, row.code, ctx);
    std::string value = row.value.kind() == CellValue::Kind::Number ? std::to_string(row.value.number())
                                                                     : U8(row.value.text());
    EXPECT_EQ(U8(r.text), U8(row.expected)) << "code [" << U8(row.code) << "] value " << value;
    EXPECT_EQ(r.colorIndex, row.colorIndex) << "code [" << U8(row.code) << "] value " << value;
    EXPECT_FALSE(r.overflow) << "code [" << U8(row.code) << "]";
  }
}

// Every built-in format, through its id.
TEST(BuiltinFormats, EveryIdShowsAsExcelShowsIt) {
  struct Row {
    int id;
    CellValue value;
    std::u16string_view expected;
    int color = 0;
  };
  const std::vector<Row> rows = {
      {0, N(1234.5), u"1234.5"},
      {0, N(-0.25), u"-0.25"},
      {1, N(1234.5), u"1235"},
      {1, N(-1234.5), u"-1235"},
      {2, N(1234.567), u"1234.57"},
      {2, N(0), u"0.00"},
      {3, N(1234567.4), u"1,234,567"},
      {3, N(0), u"0"},
      {4, N(-1234.5), u"-1,234.50"},
      {5, N(1234.5), u"$1,235 "},
      {5, N(-1234.5), u"($1,235)"},
      {6, N(-1234.5), u"($1,235)", 3},
      {6, N(12), u"$12 "},
      {7, N(1234.5), u"$1,234.50 "},
      {7, N(-0.5), u"($0.50)"},
      {8, N(-1234.5), u"($1,234.50)", 3},
      {9, N(0.125), u"13%"},
      {10, N(0.12345), u"12.35%"},
      {11, N(12345), u"1.23E+04"},
      {11, N(0.000123), u"1.23E-04"},
      {11, N(0), u"0.00E+00"},
      {12, N(1.5), u"1 1/2"},
      {12, N(0.3), u" 2/7"},
      {12, N(-1.25), u"-1 1/4"},
      {13, N(1.5), u"1  1/2 "},
      {13, N(3.14159265358979), u"3 14/99"},
      {14, N(45000), u"3/15/2023"},
      {15, N(45000), u"15-Mar-23"},
      {16, N(45000), u"15-Mar"},
      {17, N(45000), u"Mar-23"},
      {18, N(0.75), u"6:00 PM"},
      {18, N(0), u"12:00 AM"},
      {18, N(45000.5), u"12:00 PM"},
      {19, N(Time(14, 30, 5)), u"2:30:05 PM"},
      {20, N(Time(14, 30, 0)), u"14:30"},
      {21, N(0.75), u"18:00:00"},
      {22, N(45000.75), u"3/15/2023 18:00"},
      {37, N(1234), u"1,234 "},
      {37, N(-1234), u"(1,234)"},
      {38, N(-1234), u"(1,234)", 3},
      {39, N(1234.5), u"1,234.50 "},
      {39, N(-1234.5), u"(1,234.50)"},
      {40, N(-1234.5), u"(1,234.50)", 3},
      {41, N(1234), u" 1,234 "},
      {41, N(-1234), u" (1,234)"},
      {41, N(0), u" - "},
      {41, T(u"abc"), u" abc "},
      {42, N(1234), u" $1,234 "},
      {42, N(-1234), u" $(1,234)"},
      {42, N(0), u" $- "},
      {43, N(1234.5), u" 1,234.50 "},
      {43, N(0), u" -   "},
      {44, N(1234.5), u" $1,234.50 "},
      {44, N(-1234.5), u" $(1,234.50)"},
      {44, N(0), u" $-   "},
      {45, N(Time(0, 18, 5)), u"18:05"},
      {46, N(1.5), u"36:00:00"},
      {46, N(Time(1, 2, 3) + 2), u"49:02:03"},
      {47, N(Time(0, 0, 1.5)), u"00:01.5"},
      {48, N(12345), u"12.3E+3"},
      {48, N(0.001234), u"1.2E-3"},
      {48, N(1234567), u"1.2E+6"},
      {49, N(1234.5), u"1234.5"},
      {49, T(u"abc"), u"abc"},
  };
  FormatContext ctx;
  for (const Row& row : rows) {
    std::u16string_view code = BuiltinFormatCode(row.id);
    ASSERT_FALSE(code.empty()) << row.id;
    FormatResult r = NumberFormat::Get(code)->Format(row.value, ctx);
    EXPECT_EQ(U8(r.text), U8(row.expected)) << "id " << row.id << " [" << U8(code) << "]";
    EXPECT_EQ(r.colorIndex, row.color) << "id " << row.id;
  }
  // Every defined id is covered above and parses cleanly.
  for (int id = 0; id < 50; ++id) {
    std::u16string_view code = BuiltinFormatCode(id);
    if (code.empty()) continue;
    EXPECT_TRUE(NumberFormat(code).valid()) << id;
    bool covered = false;
    for (const Row& row : rows) covered = covered || row.id == id;
    EXPECT_TRUE(covered) << "built-in " << id << " has no row";
  }
}

TEST(BuiltinFormats, IdsWithoutFormatAreEmpty) {
  EXPECT_EQ(BuiltinFormatCode(23), u"");
  EXPECT_EQ(BuiltinFormatCode(36), u"");
  EXPECT_EQ(BuiltinFormatCode(50), u"");
  EXPECT_EQ(BuiltinFormatCode(-1), u"");
  EXPECT_EQ(BuiltinFormatCode(164), u"");
  EXPECT_EQ(BuiltinFormatId(u"0.00%"), 10);
  EXPECT_EQ(BuiltinFormatId(u"[h]:mm:ss"), 46);
  EXPECT_EQ(BuiltinFormatId(u"0.000"), -1);
}

TEST(FormatTable, DigitPlaceholders) {
  CheckTable({
      {N(0.05), u"0.0", u"0.1"},
      {N(1.005), u"0.00", u"1.01"},    // 15 significant digits first, then half up
      {N(2.5), u"0", u"3"},
      {N(-2.5), u"0", u"-3"},
      {N(-0.4), u"0", u"-0"},
      {N(0), u"#.##", u"."},
      {N(1.5), u"#.##", u"1.5"},
      {N(0.5), u"#.00", u".50"},
      {N(1.5), u".00", u"1.50"},
      {N(1.5), u"0.###", u"1.5"},
      {N(0), u"#", u""},
      {N(5), u"000", u"005"},
      {N(1234), u"00", u"1234"},
      {N(1.5), u"??.??", u" 1.5 "},
      {N(12.25), u"???.???", u" 12.25 "},
      {N(1234567.891), u"#,##0.00", u"1,234,567.89"},
      {N(123), u"#,##0", u"123"},
      {N(5), u"0,000", u"0,005"},
      {N(1234567), u"#,##0,", u"1,235"},
      {N(1234567), u"0.0,,\"M\"", u"1.2M"},
      {N(1500), u"#,##0.0,\"K\"", u"1.5K"},
      {N(999), u"0,", u"1"},
      {N(123456789), u"000-00-0000", u"123-45-6789"},
      {N(5551234567), u"(###) ###-####", u"(555) 123-4567"},
      {N(0.5), u"0%", u"50%"},
      {N(0.0005), u"0.0%", u"0.1%"},
      {N(0.07), u"0%", u"7%"},
      {N(5), u"0\\%", u"5%"},
      {N(1e20), u"0", u"100000000000000000000"},
      {N(0.1 + 0.2), u"0.00000000000000000", u"0.30000000000000000"},
      {N(123456789.123), u"#,##0.000", u"123,456,789.123"},
      {N(-1234.5), u"#,##0.00", u"-1,234.50"},
  });
}

TEST(FormatTable, LiteralsAndSpacing) {
  CheckTable({
      {N(1234.5), u"\"$\"#,##0.00", u"$1,234.50"},
      {N(1234.5), u"$#,##0.00", u"$1,234.50"},
      {N(5), u"\\$0", u"$5"},
      {N(3), u"0 \"items\"", u"3 items"},
      {N(-3), u"\"Total: \"0", u"-Total: 3"},  // the sign leads the whole text
      {N(5), u"_(0_)", u" 5 "},
      {N(5), u"*-0", u"5"},                     // no width: the fill shows nothing
      {N(5), u"0*x", u"5"},
      {N(5), u"+0;-0;0", u"+5"},
      {N(-5), u"+0;-0;0", u"-5"},
      {N(1.5), u"0.0 \"kg\"", u"1.5 kg"},
      {N(7), u"(0)", u"(7)"},
      {N(12), u"0:00", u"0:12"},
      {N(1234.5), u"[$\u20AC-407] #,##0.00", u"\u20AC 1,234.50"},
      {N(1234.5), u"#,##0.00 [$\u20AC-1]", u"1,234.50 \u20AC"},
      {N(1234.5), u"[$USD] 0", u"USD 1235"},
      {N(5), u"[$-409]0.0", u"5.0"},
      {N(5), u"\"a;b\"0", u"a;b5"},             // ; inside quotes does not split
  });
}

TEST(FormatTable, SectionsAndConditions) {
  CheckTable({
      {N(-5), u"0.00;[Red]-0.00", u"-5.00", 3},
      {N(5), u"0.00;[Red]-0.00", u"5.00"},
      {N(0), u"0;(0);\"zero\"", u"zero"},
      {N(-5), u"0;(0);\"zero\"", u"(5)"},
      {N(-5), u"0;0", u"5"},
      {N(0), u"0;-0;;@", u""},
      {N(-5), u"0;;0", u""},
      {N(5), u";;;", u""},
      {T(u"abc"), u";;;", u""},
      {N(5), u"\"pos\";\"neg\";\"zero\";\"text\"", u"pos"},
      {N(-5), u"\"pos\";\"neg\";\"zero\";\"text\"", u"neg"},
      {N(0), u"\"pos\";\"neg\";\"zero\";\"text\"", u"zero"},
      {T(u"abc"), u"\"pos\";\"neg\";\"zero\";\"text\"", u"text"},
      {N(-0.001), u"0;(0)", u"(0)"},
      {N(150), u"[>100]\"big\";[<=-5]\"small\";0", u"big"},
      {N(-10), u"[>100]\"big\";[<=-5]\"small\";0", u"small"},
      {N(5), u"[>100]\"big\";[<=-5]\"small\";0", u"5"},
      {N(-2), u"[>100]\"big\";[<=-5]\"small\";0", u"-2"},   // reasoned: the rest keeps its sign
      {N(-10), u"[<=-5]0;0", u"10"},                         // reasoned: a negative-only section
      {N(1500), u"[>=1000]#,##0,\"K\";0", u"2K"},
      {N(999), u"[>=1000]#,##0,\"K\";0", u"999"},
      {N(-1500), u"[>=1000]#,##0,\"K\";0", u"-1500"},
      {N(1500000), u"[>=1000000]0.0,,\"M\";[>=1000]0.0,\"K\";0", u"1.5M"},
      {N(2500), u"[>=1000000]0.0,,\"M\";[>=1000]0.0,\"K\";0", u"2.5K"},
      {N(12), u"[>=1000000]0.0,,\"M\";[>=1000]0.0,\"K\";0", u"12"},
      {N(50), u"[Red][<=100]0;[Blue][>100]0", u"50", 3},
      {N(150), u"[Red][<=100]0;[Blue][>100]0", u"150", 5},
      {N(5), u"[=5]\"five\";0", u"five"},
      {N(5), u"[Color10]0", u"5", 10},
      {N(5), u"[Color 10]0", u"5", 10},
      {N(5), u"[GREEN]0", u"5", 4},
      {N(5), u"[Magenta]0", u"5", 7},
      {N(-5), u"General;[Red]General", u"5", 3},
      {N(1234.5), u"[Blue]General", u"1234.5", 5},
      {N(2), u"\"x\"General", u"x2"},
  });
}

TEST(FormatTable, Text) {
  CheckTable({
      {T(u"5"), u"@\" kg\"", u"5 kg"},
      {T(u"Bob"), u"\"Name: \"@", u"Name: Bob"},
      {T(u"x"), u"0;-0;0;\"[\"@\"]\"", u"[x]"},
      {T(u"x"), u"0;-0;0;[Red]@", u"x", 3},
      {T(u"abc"), u"0.00", u"abc"},
      {T(u"abc"), u"General", u"abc"},
      {T(u"abc"), u"0.00;@@", u"abcabc"},
      {N(5), u"0.00;@", u"5.00"},
      {N(-5), u"0.00;@", u"-5.00"},
      {N(1234.5), u"\"Note: \"@", u"1234.5"},    // a text-only format shows numbers as General
      {T(u""), u"\"[\"@\"]\"", u"[]"},
      {CellValue(), u"0.00", u""},
      {CellValue(), u"\"x\"", u""},
      {CellValue::Boolean(true), u"0.00", u"TRUE"},
      {CellValue::Boolean(false), u"General", u"FALSE"},
      {CellValue::Error(ErrorCode::Div0), u"0.00", u"#DIV/0!"},
      {CellValue::Error(ErrorCode::NA), u"General", u"#N/A"},
      {CellValue::Error(ErrorCode::Name), u"General", u"#NAME?"},
      {CellValue::Error(ErrorCode::Null), u"General", u"#NULL!"},
      {CellValue::Error(ErrorCode::Num), u"General", u"#NUM!"},
      {CellValue::Error(ErrorCode::Ref), u"General", u"#REF!"},
      {CellValue::Error(ErrorCode::Value), u"General", u"#VALUE!"},
      {CellValue::Error(ErrorCode::GettingData), u"General", u"#GETTING_DATA"},
  });
}

TEST(FormatTable, ScientificAndFractions) {
  CheckTable({
      {N(1e100), u"0.00E+00", u"1.00E+100"},
      {N(1234), u"0.0E-0", u"1.2E3"},
      {N(0.00123), u"0.0E-0", u"1.2E-3"},
      {N(12345), u"00.00E+00", u"12.35E+03"},
      {N(9.996), u"0.00E+00", u"1.00E+01"},    // rounding carries into the exponent
      {N(999999), u"##0.0E+0", u"1.0E+6"},
      {N(-12345), u"0.00E+00", u"-1.23E+04"},
      {N(1.5), u"?/?", u"3/2"},
      {N(1.3), u"# ?/8", u"1 2/8"},
      {N(0.5), u"# ?\?/16", u"  8/16"},
      {N(0.25), u"?/4", u"1/4"},
      {N(-1.5), u"# ?/?", u"-1 1/2"},
      {N(5), u"# ?/?", u"5    "},
      {N(0.999), u"# ?/?", u"1    "},
      {N(0), u"# ?/?", u"0    "},               // reasoned
      {N(0.5), u"0 ?/?", u"0 1/2"},
      {N(3.14159265358979), u"# ??\?/???", u"3  16/113"},
      {N(0.3), u"# ?\?/??", u"  3/10"},
      {N(2.75), u"# ?/4", u"2 3/4"},
      {N(0.75), u"?/100", u"75/100"},
  });
}

TEST(FormatTable, DatesAndTimes) {
  CheckTable({
      {N(45000), u"yyyy-mm-dd", u"2023-03-15"},
      {N(45000.5), u"yyyy-mm-dd hh:mm:ss", u"2023-03-15 12:00:00"},
      {N(45000), u"dddd", u"Wednesday"},
      {N(45000), u"ddd", u"Wed"},
      {N(45000), u"mmmm", u"March"},
      {N(45000), u"mmmmm", u"M"},
      {N(45000), u"yy", u"23"},
      {N(45000), u"d", u"15"},
      {N(45000), u"m", u"3"},
      {N(45000), u"d \"de\" mmmm", u"15 de March"},
      {N(45000), u"[$-409]m/d/yyyy", u"3/15/2023"},
      {N(45000), u"[$-F800]dddd, mmmm dd, yyyy", u"Wednesday, March 15, 2023"},
      {N(0.75), u"[$-F400]h:mm:ss AM/PM", u"6:00:00 PM"},
      {N(45000), u"[$-F800]", u"Wednesday, March 15, 2023"},
      {N(0.75), u"[$-x-systime]h:mm:ss AM/PM", u"6:00:00 PM"},
      {N(60), u"m/d/yyyy", u"2/29/1900"},
      {N(59), u"m/d/yyyy", u"2/28/1900"},
      {N(61), u"m/d/yyyy", u"3/1/1900"},
      {N(1), u"m/d/yyyy", u"1/1/1900"},
      {N(0), u"m/d/yyyy", u"1/0/1900"},
      {N(1), u"dddd", u"Sunday"},
      {N(0), u"dddd", u"Saturday"},
      {N(2958465), u"m/d/yyyy", u"12/31/9999"},
      {N(2958465.99), u"m/d/yyyy", u"12/31/9999"},
      {N(Time(23, 59, 59)), u"h:mm:ss", u"23:59:59"},
      {N(0.999999), u"h:mm:ss", u"0:00:00"},             // rounds up to the next midnight
      {N(45000.999999), u"m/d/yyyy h:mm AM/PM", u"3/16/2023 12:00 AM"},
      {N(Time(10, 30, 45)), u"h:mm", u"10:30"},           // minutes are not rounded
      {N(Time(10, 30, 59.6)), u"h:mm", u"10:31"},         // but seconds are
      {N(Time(0, 0, 1.25)), u"h:mm:ss.00", u"0:00:01.25"},
      {N(Time(0, 0, 1.25)), u"ss.0", u"01.3"},
      {N(Time(0, 0, 59.96)), u"h:mm:ss.0", u"0:01:00.0"},
      {N(2.75), u"[h]:mm", u"66:00"},
      {N(0.0625), u"[mm]:ss", u"90:00"},
      {N(0.01), u"[ss]", u"864"},
      {N(Time(1, 0, 0)), u"[hh]", u"01"},
      {N(0.5), u"h AM/PM", u"12 PM"},
      {N(0.25), u"h A/P", u"6 A"},
      {N(0.75), u"h a/p", u"6 p"},
      {N(Time(1, 0, 0)), u"hh:mm AM/PM", u"01:00 AM"},
      {N(Time(12, 5, 0)), u"h:m", u"12:5"},
      {N(Time(0, 7, 9)), u"m:s", u"7:9"},
      {N(Time(0, 7, 9)), u"mm:ss", u"07:09"},
      {N(45000 + Time(13, 4, 0)), u"m/d/yy h:mm", u"3/15/23 13:04"},
      {N(-1), u"0.00;m/d/yyyy", u"1/1/1900"},              // the negative section shows |x|
  });
}

// "m" and "mm" are minutes immediately after h or hh, or immediately before s or ss (text in
// between does not count), or right after s or ss with only a colon between, as Excel shows
// "s:m"; anywhere else they are the month. 23 minutes 53 seconds is day 0 of January 1900.
TEST(FormatTable, MinutesOrMonths) {
  const double t = Time(0, 23, 53);
  CheckTable({
      {N(t), u"mm:ss", u"23:53"},
      {N(t), u"m:ss", u"23:53"},
      {N(t), u"h:m", u"0:23"},
      {N(t), u"[h]:mm", u"0:23"},
      {N(t), u"hh\\h mm", u"00h 23"},
      {N(t), u"s:m", u"53:23"},
      {N(t), u"[s]:m", u"1433:23"},
      {N(t), u"ss:mm", u"53:23"},
      {N(t), u"ss m/d", u"53 1/0"},
      {N(t), u"ss\\ mm", u"53 01"},
      {N(t), u"m/d", u"1/0"},
      {N(t), u"mmm", u"Jan"},
  });
}

// Text colours of the sections: the eight named colours and [ColorN] give palette indexes.
TEST(FormatTable, SectionColours) {
  CheckTable({
      {N(5), u"[Blue]0;[Red]0", u"5", 5},
      {N(-5), u"[Blue]0;[Red]0", u"5", 3},
      {N(0), u"[Blue]0;[Red]0;[Green]0", u"0", 4},
      {N(7), u"[Color10]0", u"7", 10},
      {N(7), u"[COLOR 46]0", u"7", 46},
      {N(-7), u"0;[Magenta]-0", u"-7", 7},
      {T(u"x"), u"0;0;0;[Cyan]@", u"x", 8},
      {N(150), u"[>100][Yellow]0;[White]0", u"150", 6},
      {N(50), u"[>100][Yellow]0;[White]0", u"50", 2},
      {N(-1234), u"#,##0_);[Red](#,##0)", u"(1,234)", 3},
  });
}

// [DBNum1] .. [DBNum3] with a Japanese or Chinese locale. The Japanese rows with 123456 are
// the samples of Excel's Special number formats in that locale (漢数字, 大字, 全角, 全角
// 桁区切り); the rest are marked with where they come from.
TEST(FormatTable, NativeNumerals) {
  CheckTable({
      {N(123456), u"[DBNum1][$-411]General", u"十二万三千四百五十六"},
      {N(123456), u"[DBNum2][$-411]General", u"壱拾弐萬参阡四百伍拾六"},
      {N(123456), u"[DBNum3][$-411]0", u"１２３４５６"},
      {N(123456), u"[DBNum3][$-411]#,##0", u"１２３,４５６"},
      {N(12323), u"[DBNum1][$-411]General", u"一万二千三百二十三"},   // the example of Excel's we were given
      {N(12323), u"[DBNum1][$-804]General", u"一万二千三百二十三"},   // the same
      {N(123), u"[DBNum2][$-804]General", u"壹佰贰拾叁"},             // a documented example
      {N(123456789), u"[DBNum1][$-411]General", u"一億二千三百四十五万六千七百八十九"},  // documented
      {N(123456789), u"[DBNum2][$-411]General", u"壱億弐阡参百四拾伍萬六阡七百八拾九"},  // documented
      {N(123456789), u"[DBNum3][$-411]General", u"１億２千３百４十５万６千７百８十９"},  // documented
      {N(12323), u"[DBNum1]General", u"12323"},                      // reasoned: no locale, no numerals
      {N(12323), u"[DBNum1][$-409]General", u"12323"},               // reasoned: not a CJK locale
      {N(10), u"[DBNum1][$-804]General", u"一十"},                   // reasoned
      {N(10203), u"[DBNum2][$-804]General", u"壹万零贰佰零叁"},       // reasoned
      {N(10203), u"[DBNum1][$-411]General", u"一万二百三"},           // reasoned
      {N(12.5), u"[DBNum1][$-411]General", u"十二.五"},               // reasoned
      {N(-5), u"[DBNum1][$-411]General", u"-五"},                     // reasoned
      {N(0), u"[DBNum1][$-411]General", u"〇"},                       // reasoned
      {N(1234), u"[DBNum2][$-404]General", u"壹仟貳佰參拾肆"},         // reasoned
      {N(7), u"[DBNum1][$-411]0\"個\"", u"七個"},                     // reasoned
      {N(7), u"[DBNum3][$-411]0\"号2\"", u"７号2"},                   // reasoned: literal digits stay
      {N(41268), u"[DBNum1][$-411]yyyy\"年\"m\"月\"d\"日\"", u"二〇一二年十二月二十五日"},  // reasoned
      {N(Time(14, 35, 0)), u"[DBNum1][$-411]h\"時\"mm\"分\"", u"十四時三十五分"},          // reasoned
  });
}

TEST(FormatTable, DatesIn1904System) {
  CheckTable({
                 {N(0), u"m/d/yyyy", u"1/1/1904"},
                 {N(1), u"m/d/yyyy", u"1/2/1904"},
                 {N(45000 - 1462), u"m/d/yyyy", u"3/15/2023"},
                 {N(0), u"dddd", u"Friday"},
                 {N(-0.5), u"[h]:mm:ss", u"-12:00:00"},
                 {N(-1.25), u"h:mm", u"-6:00"},
             },
             true);
}

TEST(FormatTable, DatesThatCannotShow) {
  FormatContext ctx;
  for (double v : {-1.0, -0.5, 2958466.0, 1e10}) {
    FormatResult r = FormatCellValue(N(v), u"m/d/yyyy", ctx);
    EXPECT_EQ(U8(r.text), "########") << v;
    EXPECT_TRUE(r.overflow) << v;
  }
  ctx.date1904 = true;
  EXPECT_EQ(U8(FormatCellValue(N(2957003), u"m/d/yyyy", ctx).text), "12/31/9999");
  EXPECT_TRUE(FormatCellValue(N(2957004), u"m/d/yyyy", ctx).overflow);
}

TEST(FormatTable, NoSectionTakesTheNumber) {
  FormatResult r = FormatCellValue(N(50), u"[>100]0;[<0]0", FormatContext{});
  EXPECT_TRUE(r.overflow);
  EXPECT_EQ(U8(r.text), "########");
}

TEST(FormatTable, PaletteColours) {
  FormatResult r = FormatCellValue(N(-1), u"0;[Red]0", FormatContext{});
  EXPECT_EQ(r.colorIndex, 3);
  EXPECT_EQ(r.color, 0x0000FFu);  // 0x00BBGGRR
  EXPECT_EQ(PaletteColor(5), 0xFF0000u);
  EXPECT_EQ(PaletteColor(10), 0x008000u);
  EXPECT_EQ(PaletteColor(0), 0u);
  EXPECT_EQ(PaletteColor(57), 0u);
}

}  // namespace
}  // namespace qg::numfmt
