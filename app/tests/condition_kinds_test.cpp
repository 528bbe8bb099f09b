// Whole conversions of one workbook that holds a case of every kind of conditional format in a
// column of its own: each cell-value operator with its bounds in both orders, text constants in
// formulas, "stop if true" chains, top and bottom N and N percent, above and below the average,
// duplicate and unique values, time periods, blanks and errors, colour scales with every kind of
// point, a data bar. The expected look of every cell is worked out by hand from the rule as Excel
// documents it, and checked on the cell records that reach the companion.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/convert_run.h"
#include "app/tests/captured_cells.h"
#include "companion/tests/isolation.h"
#include "host/xlsx/tests/package_builder.h"
#include "host/xlsx/xlsx_reader.h"
#include "platform/mfc/scripted_driver.h"

namespace {

namespace fs = std::filesystem;
using qg::test::IsolatedEnvironment;
using qg::xlsx::testing::PackageBuilder;

// The looks of the rules (0x00BBGGRR as the records carry them): dxf 0 red, 1 green, 2 blue
// fills, 3 bold text only.
constexpr DWORD kRed = 0x0000FF;
constexpr DWORD kGreen = 0x00FF00;
constexpr DWORD kBlue = 0xFF0000;
constexpr DWORD kNoFill = 0xFFFFFFFF;  // expected: the cell keeps "no fill"

std::string Styles() {
  return qg::test::StylesWithDxfs(
      4,
      "<dxf><fill><patternFill patternType=\"solid\"><bgColor rgb=\"FFFF0000\"/></patternFill></fill></dxf>"
      "<dxf><fill><patternFill patternType=\"solid\"><bgColor rgb=\"FF00FF00\"/></patternFill></fill></dxf>"
      "<dxf><fill><patternFill patternType=\"solid\"><bgColor rgb=\"FF0000FF\"/></patternFill></fill></dxf>"
      "<dxf><font><b/></font></dxf>");
}

// A cell's content as the sheet stores it.
struct Content {
  std::string xml;  // attributes and children of <c> after its reference
};
Content Num(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  return {std::string("><v>") + text + "</v>"};
}
Content Text(const std::string& t) { return {" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + t + "</t></is>"}; }
Content Error(const std::string& e) { return {" t=\"e\"><v>" + e + "</v>"}; }
Content Blank() { return {}; }  // no cell at all

// What a cell of a case is expected to show.
struct Look {
  DWORD fill = kNoFill;  // a rule's fill colour, or kNoFill
  bool bold = false;
  bool scale = false;  // fill is a colour scale's colour: each of red, green and blue within 1
};
Look Fill(DWORD c) { return {c, false, false}; }
Look None() { return {}; }
Look Scale(int r, int g, int b) { return {DWORD(r) | DWORD(g) << 8 | DWORD(b) << 16, false, true}; }

// One case: a column of values, the rules over it (their sqref is the column's cells), and the
// look of each value's cell.
struct Case {
  const char* name;
  std::vector<Content> values;
  std::string rules;  // cfRule elements; "@" stands for the first cell of the column ("B1")
  std::vector<Look> expected;
};

// Today, as Excel's serial number of the local date (the day 1899-12-30 is 0), and its weekday
// as WEEKDAY gives it (Sunday 1).
struct Today {
  int serial;
  int weekday;
  int year, month;  // 1-based month
};
Today LocalToday() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  using namespace std::chrono;
  const sys_days day = year_month_day{year{local.tm_year + 1900}, month{unsigned(local.tm_mon + 1)},
                                      std::chrono::day{unsigned(local.tm_mday)}};
  const int serial = int((day - sys_days{year{1899} / December / 30}).count());
  return {serial, local.tm_wday + 1, local.tm_year + 1900, local.tm_mon + 1};
}
// The serial of the first day of the month `delta` months from today's.
int FirstOfMonth(const Today& today, int delta) {
  using namespace std::chrono;
  int m = today.month - 1 + delta, y = today.year;
  while (m < 0) m += 12, --y;
  while (m > 11) m -= 12, ++y;
  const sys_days first = year{y} / month{unsigned(m + 1)} / 1;
  return int((first - sys_days{year{1899} / December / 30}).count());
}

std::string Rule(const std::string& attributes, const std::string& inner = "") {
  return "<cfRule " + attributes + ">" + inner + "</cfRule>";
}
std::string Formula(const std::string& f) { return "<formula>" + f + "</formula>"; }
std::string CellIs(const std::string& op, const std::string& f1, const std::string& f2 = "", int priority = 1) {
  return Rule("type=\"cellIs\" dxfId=\"0\" priority=\"" + std::to_string(priority) + "\" operator=\"" + op + "\"",
              Formula(f1) + (f2.empty() ? "" : Formula(f2)));
}
std::string Scale2(const std::string& lo, const std::string& hi, const std::string& c1, const std::string& c2) {
  return Rule("type=\"colorScale\" priority=\"1\"", "<colorScale>" + lo + hi + "<color rgb=\"FF" + c1 +
                                                        "\"/><color rgb=\"FF" + c2 + "\"/></colorScale>");
}
std::string Cfvo(const std::string& type, const std::string& val = "") {
  return "<cfvo type=\"" + type + "\"" + (val.empty() ? "" : " val=\"" + val + "\"") + "/>";
}

std::vector<Case> Cases(const Today& d) {
  const std::vector<Content> oneToNine = {Num(1), Num(3), Num(5), Num(7), Num(9)};
  const Look R = Fill(kRed), N = None();
  const int sunday = d.serial - (d.weekday - 1);
  std::vector<Case> cases = {
      // Cell value: Excel meets "between 7 and 3" as "between 3 and 7", both ends included.
      {"between", oneToNine, CellIs("between", "3", "7"), {N, R, R, R, N}},
      {"between, bounds reversed", oneToNine, CellIs("between", "7", "3"), {N, R, R, R, N}},
      {"not between", oneToNine, CellIs("notBetween", "3", "7"), {R, N, N, N, R}},
      {"not between, bounds reversed", oneToNine, CellIs("notBetween", "7", "3"), {R, N, N, N, R}},
      {"equal", oneToNine, CellIs("equal", "5"), {N, N, R, N, N}},
      {"not equal", oneToNine, CellIs("notEqual", "5"), {R, R, N, R, R}},
      {"greater", oneToNine, CellIs("greaterThan", "5"), {N, N, N, R, R}},
      {"less", oneToNine, CellIs("lessThan", "5"), {R, R, N, N, N}},
      {"greater or equal", oneToNine, CellIs("greaterThanOrEqual", "5"), {N, N, R, R, R}},
      {"less or equal", oneToNine, CellIs("lessThanOrEqual", "5"), {R, R, R, N, N}},
      // Text constants stay texts, whatever they look like; Excel compares texts without case.
      {"equal to a text that looks like a reference",
       {Text("B5"), Text("x"), Text("b5"), Text("B6"), Num(5)},
       CellIs("equal", "\"B5\""),
       {R, N, R, N, N}},
      {"expression comparing with a quoted text",
       {Text("A1"), Text("a1"), Text("A2"), Blank(), Text("C5")},
       Rule("type=\"expression\" dxfId=\"0\" priority=\"1\"", Formula("@=\"A1\"")),
       {R, R, N, N, N}},
      {"contains text",
       {Text("xaby"), Text("AB"), Text("a b"), Blank()},
       Rule("type=\"containsText\" dxfId=\"0\" priority=\"1\" operator=\"containsText\" text=\"ab\"",
            Formula("NOT(ISERROR(SEARCH(\"ab\",@)))")),
       {R, R, N, N}},
      // Stop if true: rule 1 (above 3, red) stops the rules after it where it is met; rule 2
      // (above 1, green) and rule 3 (always, bold) apply below 4.
      {"stop if true",
       {Num(1), Num(2), Num(3), Num(4), Num(5)},
       Rule("type=\"cellIs\" dxfId=\"0\" priority=\"1\" stopIfTrue=\"1\" operator=\"greaterThan\"", Formula("3")) +
           Rule("type=\"cellIs\" dxfId=\"1\" priority=\"2\" operator=\"greaterThan\"", Formula("1")) +
           Rule("type=\"expression\" dxfId=\"3\" priority=\"3\"", Formula("TRUE")),
       {{kNoFill, true, false}, {kGreen, true, false}, {kGreen, true, false}, R, R}},
      // A stop on a rule that is not met stops nothing; the first met rule wins the fill.
      {"stop if true, not met",
       {Num(1), Num(2)},
       Rule("type=\"cellIs\" dxfId=\"2\" priority=\"1\" stopIfTrue=\"1\" operator=\"greaterThan\"", Formula("1")) +
           Rule("type=\"cellIs\" dxfId=\"1\" priority=\"2\" operator=\"greaterThan\"", Formula("0")) +
           Rule("type=\"expression\" dxfId=\"3\" priority=\"3\"", Formula("TRUE")),
       {{kGreen, true, false}, Fill(kBlue)}},
      // Top and bottom: N values, or N percent of the count rounded down (at least one), with
      // every value equal to the last one taken; text is not ranked.
      {"top 3",
       {Num(10), Num(20), Num(30), Num(40), Num(50), Num(60), Num(70), Num(80), Num(90), Num(100), Text("zzz")},
       Rule("type=\"top10\" dxfId=\"0\" priority=\"1\" rank=\"3\""),
       {N, N, N, N, N, N, N, R, R, R, N}},
      {"bottom 2",
       {Num(10), Num(20), Num(30), Num(40), Num(50), Num(60), Num(70), Num(80), Num(90), Num(100)},
       Rule("type=\"top10\" dxfId=\"0\" priority=\"1\" rank=\"2\" bottom=\"1\""),
       {R, R, N, N, N, N, N, N, N, N}},
      {"top 25 percent",
       {Num(10), Num(20), Num(30), Num(40), Num(50), Num(60), Num(70), Num(80), Num(90), Num(100)},
       Rule("type=\"top10\" dxfId=\"0\" priority=\"1\" rank=\"25\" percent=\"1\""),
       {N, N, N, N, N, N, N, N, R, R}},
      {"bottom 10 percent of five",
       {Num(30), Num(10), Num(50), Num(20), Num(40)},
       Rule("type=\"top10\" dxfId=\"0\" priority=\"1\" rank=\"10\" percent=\"1\" bottom=\"1\""),
       {N, R, N, N, N}},
      {"top 1 with ties",
       {Num(5), Num(1), Num(5), Num(2), Num(5)},
       Rule("type=\"top10\" dxfId=\"0\" priority=\"1\" rank=\"1\""),
       {R, N, R, N, R}},
      // Average of 1, 2, 3, 4 and 10 is 4. With 6 as well: average 4.3, standard deviation about
      // 3.0 (3.3 over n-1), so one deviation above is about 7.3 (7.6): 10 is, 6 is not.
      {"above average", {Num(1), Num(2), Num(3), Num(4), Num(10), Text("x")},
       Rule("type=\"aboveAverage\" dxfId=\"0\" priority=\"1\""), {N, N, N, N, R, N}},
      {"below average", {Num(1), Num(2), Num(3), Num(4), Num(10)},
       Rule("type=\"aboveAverage\" dxfId=\"0\" priority=\"1\" aboveAverage=\"0\""), {R, R, R, N, N}},
      {"equal or above average", {Num(1), Num(2), Num(3), Num(4), Num(10)},
       Rule("type=\"aboveAverage\" dxfId=\"0\" priority=\"1\" equalAverage=\"1\""), {N, N, N, R, R}},
      {"equal or below average", {Num(1), Num(2), Num(3), Num(4), Num(10)},
       Rule("type=\"aboveAverage\" dxfId=\"0\" priority=\"1\" aboveAverage=\"0\" equalAverage=\"1\""),
       {R, R, R, R, N}},
      {"one deviation above", {Num(1), Num(2), Num(3), Num(4), Num(10), Num(6)},
       Rule("type=\"aboveAverage\" dxfId=\"0\" priority=\"1\" stdDev=\"1\""), {N, N, N, N, R, N}},
      // 1, 9, 10, 10, 10: average 8, deviation about 3.5 (3.9 over n-1).
      {"one deviation below", {Num(1), Num(9), Num(10), Num(10), Num(10)},
       Rule("type=\"aboveAverage\" dxfId=\"0\" priority=\"1\" aboveAverage=\"0\" stdDev=\"1\""), {R, N, N, N, N}},
      // Duplicates: texts without case, numbers by value; blanks are no values.
      {"duplicate values", {Text("a"), Text("A"), Text("b"), Num(1), Num(1), Num(2), Blank(), Blank()},
       Rule("type=\"duplicateValues\" dxfId=\"0\" priority=\"1\""), {R, R, N, R, R, N, N, N}},
      {"unique values", {Text("a"), Text("A"), Text("b"), Num(1), Num(1), Num(2), Blank(), Blank()},
       Rule("type=\"uniqueValues\" dxfId=\"0\" priority=\"1\""), {N, N, R, N, N, R, N, N}},
      // Time periods, against the day of the conversion; weeks run from Sunday.
      {"today", {Num(d.serial + 0.75), Num(d.serial - 1), Num(d.serial + 1), Text("x")},
       Rule("type=\"timePeriod\" dxfId=\"0\" priority=\"1\" timePeriod=\"today\"", Formula("FLOOR(@,1)=TODAY()")),
       {R, N, N, N}},
      {"yesterday", {Num(d.serial), Num(d.serial - 1), Num(d.serial + 1)},
       Rule("type=\"timePeriod\" dxfId=\"0\" priority=\"1\" timePeriod=\"yesterday\"",
            Formula("FLOOR(@,1)=TODAY()-1")),
       {N, R, N}},
      {"tomorrow", {Num(d.serial), Num(d.serial - 1), Num(d.serial + 1)},
       Rule("type=\"timePeriod\" dxfId=\"0\" priority=\"1\" timePeriod=\"tomorrow\"",
            Formula("FLOOR(@,1)=TODAY()+1")),
       {N, N, R}},
      {"last 7 days", {Num(d.serial), Num(d.serial - 6), Num(d.serial - 7), Num(d.serial + 1)},
       Rule("type=\"timePeriod\" dxfId=\"0\" priority=\"1\" timePeriod=\"last7Days\"",
            Formula("AND(TODAY()-FLOOR(@,1)&lt;=6,FLOOR(@,1)&lt;=TODAY())")),
       {R, R, N, N}},
      {"this week", {Num(d.serial), Num(sunday), Num(sunday + 6.5), Num(sunday - 1), Num(sunday + 7)},
       Rule("type=\"timePeriod\" dxfId=\"0\" priority=\"1\" timePeriod=\"thisWeek\""), {R, R, R, N, N}},
      {"last week", {Num(sunday - 7), Num(sunday - 1), Num(sunday), Num(sunday - 8)},
       Rule("type=\"timePeriod\" dxfId=\"0\" priority=\"1\" timePeriod=\"lastWeek\""), {R, R, N, N}},
      {"next week", {Num(sunday + 7), Num(sunday + 13), Num(sunday + 14), Num(sunday + 6)},
       Rule("type=\"timePeriod\" dxfId=\"0\" priority=\"1\" timePeriod=\"nextWeek\""), {R, R, N, N}},
      {"this month", {Num(d.serial), Num(FirstOfMonth(d, 0)), Num(FirstOfMonth(d, 1)), Num(FirstOfMonth(d, -1)),
                      Num(FirstOfMonth(d, -12))},
       Rule("type=\"timePeriod\" dxfId=\"0\" priority=\"1\" timePeriod=\"thisMonth\""), {R, R, N, N, N}},
      {"last month", {Num(d.serial), Num(FirstOfMonth(d, 1)), Num(FirstOfMonth(d, -1)), Num(FirstOfMonth(d, 0) - 1),
                      Num(FirstOfMonth(d, -13))},
       Rule("type=\"timePeriod\" dxfId=\"0\" priority=\"1\" timePeriod=\"lastMonth\""), {N, N, R, R, N}},
      {"next month", {Num(d.serial), Num(FirstOfMonth(d, 1)), Num(FirstOfMonth(d, 2) - 1), Num(FirstOfMonth(d, 2))},
       Rule("type=\"timePeriod\" dxfId=\"0\" priority=\"1\" timePeriod=\"nextMonth\""), {N, R, R, N}},
      // Blanks: no value, or only spaces; errors: any error value.
      {"blanks", {Blank(), Text("  "), Text("x"), Num(0)},
       Rule("type=\"containsBlanks\" dxfId=\"0\" priority=\"1\"", Formula("LEN(TRIM(@))=0")), {R, R, N, N}},
      {"no blanks", {Blank(), Text("  "), Text("x"), Num(0)},
       Rule("type=\"notContainsBlanks\" dxfId=\"0\" priority=\"1\"", Formula("LEN(TRIM(@))&gt;0")), {N, N, R, R}},
      {"errors", {Error("#DIV/0!"), Num(1), Text("#N/A"), Error("#N/A"), Blank()},
       Rule("type=\"containsErrors\" dxfId=\"0\" priority=\"1\"", Formula("ISERROR(@)")), {R, N, N, R, N}},
      {"no errors", {Error("#DIV/0!"), Num(1), Text("#N/A"), Error("#N/A"), Blank()},
       Rule("type=\"notContainsErrors\" dxfId=\"0\" priority=\"1\"", Formula("NOT(ISERROR(@))")), {N, R, R, N, R}},
      // Colour scales: every red, green and blue in proportion between the points; the end
      // colours beyond them; cells without a number are not coloured.
      {"two colours, lowest to highest", {Num(0), Num(25), Num(50), Num(100), Text("x")},
       Scale2(Cfvo("min"), Cfvo("max"), "F8696B", "63BE7B"),
       {Scale(0xF8, 0x69, 0x6B), Scale(211, 126, 111), Scale(174, 148, 115), Scale(0x63, 0xBE, 0x7B), N}},
      {"three colours, percentile midpoint", {Num(1), Num(2), Num(3), Num(4), Num(100)},
       Rule("type=\"colorScale\" priority=\"1\"",
            "<colorScale>" + Cfvo("min") + Cfvo("percentile", "50") + Cfvo("max") +
                "<color rgb=\"FFF8696B\"/><color rgb=\"FFFFEB84\"/><color rgb=\"FF63BE7B\"/></colorScale>"),
       // The median 3 is the midpoint; 2 lies halfway below it, 4 1/97 of the way above it.
       {Scale(0xF8, 0x69, 0x6B), Scale(252, 170, 120), Scale(0xFF, 0xEB, 0x84), Scale(253, 235, 132),
        Scale(0x63, 0xBE, 0x7B)}},
      {"numbers", {Num(5), Num(10), Num(15), Num(20), Num(25)},
       Scale2(Cfvo("num", "10"), Cfvo("num", "20"), "000000", "FFFFFF"),
       {Scale(0, 0, 0), Scale(0, 0, 0), Scale(128, 128, 128), Scale(255, 255, 255), Scale(255, 255, 255)}},
      // 0 to 40: 50 percent is 20.
      {"percents", {Num(0), Num(10), Num(20), Num(40)},
       Scale2(Cfvo("percent", "0"), Cfvo("percent", "50"), "000000", "FFFFFF"),
       {Scale(0, 0, 0), Scale(128, 128, 128), Scale(255, 255, 255), Scale(255, 255, 255)}},
      // 1, 2, 3, 4, 10: the 25th percentile is 2 and the 75th 4 (25 percent would be 3.25).
      {"percentiles", {Num(1), Num(2), Num(3), Num(4), Num(10)},
       Scale2(Cfvo("percentile", "25"), Cfvo("percentile", "75"), "000000", "FFFFFF"),
       {Scale(0, 0, 0), Scale(0, 0, 0), Scale(128, 128, 128), Scale(255, 255, 255), Scale(255, 255, 255)}},
      // Points at the values of two cells of the sheet (10 and 20, in the far column).
      {"formulas", {Num(10), Num(15), Num(20)},
       Scale2(Cfvo("formula", "$BZ$1"), Cfvo("formula", "$BZ$1*2"), "000000", "FFFFFF"),
       {Scale(0, 0, 0), Scale(128, 128, 128), Scale(255, 255, 255)}},
      // Data bars draw a bar, no cell format.
      {"data bar", {Num(1), Num(2)},
       Rule("type=\"dataBar\" priority=\"1\"",
            "<dataBar>" + Cfvo("min") + Cfvo("max") + "<color rgb=\"FF638EC6\"/></dataBar>"),
       {N, N}},
  };
  return cases;
}

std::string ColumnName(int index) {  // 0 is A
  std::string s;
  for (int n = index + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), char('A' + (n - 1) % 26));
  return s;
}

std::string Replace(std::string s, const std::string& what, const std::string& with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) s.replace(at, what.size(), with);
  return s;
}

class ConditionKinds : public ::testing::Test {
 protected:
  CScriptedUiDriver m_ui;
  CUiDriverGuard m_guard{m_ui};
};

TEST_F(ConditionKinds, EveryCellLooksAsExcelShowsIt) {
  Today today = LocalToday();
  std::vector<Case> cases = Cases(today);
  // One column per case; the sheet's rows are written in order.
  std::map<int, std::string> rows;
  std::string rules;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string column = ColumnName(int(i));
    const Case& c = cases[i];
    for (size_t r = 0; r < c.values.size(); ++r) {
      if (c.values[r].xml.empty()) continue;
      const std::string cell = column + std::to_string(r + 1);
      rows[int(r + 1)] += "<c r=\"" + cell + "\"" + c.values[r].xml + "</c>";
    }
    rules += "<conditionalFormatting sqref=\"" + column + "1:" + column + std::to_string(c.values.size()) + "\">" +
             Replace(c.rules, "@", column + "1") + "</conditionalFormatting>";
  }
  rows[1] += "<c r=\"BZ1\"><v>10</v></c>";
  std::string sheetData = "<sheetData>";
  for (const auto& [r, cells] : rows) sheetData += "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>";
  sheetData += "</sheetData>";

  PackageBuilder b;
  b.Styles(Styles()).Sheet("Cases", sheetData + rules);
  const auto cells =
      qg::test::ConvertedCells(b.Build(), "condition-kinds.xlsx", IsolatedEnvironment::Root() / "out" / "condition-kinds");
  ASSERT_FALSE(HasFailure()) << "the workbook did not convert";
  if (LocalToday().serial != today.serial) GTEST_SKIP() << "the day changed during the conversion";

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_EQ(c.values.size(), c.expected.size()) << c.name;
    for (size_t r = 0; r < c.expected.size(); ++r) {
      const std::string address = "$" + ColumnName(int(i)) + "$" + std::to_string(r + 1);
      const auto it = cells.find(std::u16string(address.begin(), address.end()));
      ASSERT_NE(it, cells.end()) << address;
      const CellRecord& got = it->second;
      const Look& want = c.expected[r];
      const std::string where = std::string(c.name) + ", row " + std::to_string(r + 1);
      if (want.fill == kNoFill) {
        EXPECT_EQ(got.nFillColorIndex, -4142) << where << ": filled " << std::hex << got.crFillColor;
      } else if (want.scale) {
        EXPECT_NE(got.nFillColorIndex, -4142) << where;
        EXPECT_EQ(got.nPattern, 1) << where;  // solid
        for (int shift = 0; shift <= 16; shift += 8)
          EXPECT_NEAR(double((got.crFillColor >> shift) & 0xFF), double((want.fill >> shift) & 0xFF), 1.0)
              << where << ": " << std::hex << got.crFillColor << " for " << want.fill;
      } else {
        EXPECT_EQ(got.crFillColor, want.fill) << where << ": " << std::hex << got.crFillColor;
      }
      EXPECT_EQ(got.bBold != 0, want.bold) << where;
    }
  }
}

}  // namespace
