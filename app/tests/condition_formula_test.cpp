// Whole conversions of workbooks whose conditional formats are stored as other programs write
// them: lower-case references and function names, future-function prefixes. The rules are met
// where Excel meets them, which the cell records that reach the companion show.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/convert_run.h"
#include "app/function_warnings.h"
#include "app/tests/captured_cells.h"
#include "companion/capture.h"
#include "companion/tests/isolation.h"
#include "host/excel/host.h"
#include "host/xlsx/tests/package_builder.h"
#include "host/xlsx/xlsx_reader.h"
#include "link/cell_record.h"
#include "link/messages.h"
#include "platform/mfc/scripted_driver.h"

namespace {

namespace fs = std::filesystem;
using qg::test::IsolatedEnvironment;
using qg::xlsx::testing::PackageBuilder;

constexpr DWORD kRed = 0x0000FF;    // 0x00BBGGRR
constexpr DWORD kGreen = 0x00FF00;

// Styles with the default font, one cell format and two looks: dxf 0 fills red, dxf 1 green.
std::string Styles() {
  return qg::test::StylesWithDxfs(
      2,
      "<dxf><fill><patternFill patternType=\"solid\"><bgColor rgb=\"FFFF0000\"/></patternFill></fill></dxf>"
      "<dxf><fill><patternFill patternType=\"solid\"><bgColor rgb=\"FF00FF00\"/></patternFill></fill></dxf>");
}

// A sheet of six rows: A holds the numbers, B a text, C a second number. `rules` are the
// conditional formatting elements.
std::string Sheet(const std::string& rules) {
  const double a[] = {1, 5, 3, 7, 4, 10};
  const double c[] = {2, 2, 9, 9, 2, 9};
  std::string rows;
  for (int i = 0; i < 6; ++i) {
    const std::string r = std::to_string(i + 1);
    rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + std::to_string(a[i]) + "</v></c>" +
            "<c r=\"B" + r + "\" t=\"inlineStr\"><is><t>row " + r + "</t></is></c>" + "<c r=\"C" + r + "\"><v>" +
            std::to_string(c[i]) + "</v></c></row>";
  }
  return "<sheetData>" + rows + "</sheetData>" + rules;
}

class ConditionFormulaConversion : public ::testing::Test {
 protected:
  // Converts the workbook and returns the cell records sent for it; `inspect` sees the Excel
  // stand-in once the add-in is gone.
  std::map<std::u16string, CellRecord> Convert(const std::string& rules,
                                               std::function<void(const qg::host::ExcelHost&)> inspect = {}) {
    PackageBuilder b;
    b.Styles(Styles()).Sheet("Data", Sheet(rules));
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return qg::test::ConvertedCells(b.Build(), "conditions.xlsx", IsolatedEnvironment::Root() / "out" / info->name(),
                                    std::move(inspect));
  }

  CScriptedUiDriver m_ui;
  CUiDriverGuard m_guard{m_ui};
};

TEST_F(ConditionFormulaConversion, LowerCaseRuleIsMetWhereExcelMeetsIt) {
  // =$a1>4 on A1:B6, as the file stores it: Excel reads $A1>4, met in the rows whose A is
  // above 4 (rows 2, 4 and 6), in both columns.
  const auto cells = Convert(
      "<conditionalFormatting sqref=\"A1:B6\"><cfRule type=\"expression\" dxfId=\"0\" priority=\"1\">"
      "<formula>$a1&gt;4</formula></cfRule></conditionalFormatting>");
  ASSERT_EQ(cells.size(), 18u);
  const struct {
    const char16_t* address;
    bool met;
  } expected[] = {{u"$A$1", false}, {u"$B$1", false}, {u"$A$2", true},  {u"$B$2", true},
                  {u"$A$3", false}, {u"$B$3", false}, {u"$A$4", true},  {u"$B$4", true},
                  {u"$A$5", false}, {u"$B$5", false}, {u"$A$6", true},  {u"$B$6", true},
                  {u"$C$2", false}, {u"$C$4", false}};
  for (const auto& e : expected) {
    const auto it = cells.find(e.address);
    ASSERT_NE(it, cells.end());
    EXPECT_EQ(it->second.crFillColor == kRed, e.met) << std::string(e.address, e.address + 4);
  }
}

TEST_F(ConditionFormulaConversion, PrefixedAndLowerCaseFunctionsAreEvaluated) {
  // A cell-value rule greater than the row's C (lower case, relative) and an expression rule
  // with a prefixed function over the columns; the first rule (priority 1) wins where both hold.
  const auto cells = Convert(
      "<conditionalFormatting sqref=\"A1:A6\">"
      "<cfRule type=\"cellIs\" dxfId=\"1\" priority=\"1\" operator=\"greaterThan\"><formula>c1</formula></cfRule>"
      "<cfRule type=\"expression\" dxfId=\"0\" priority=\"2\">"
      "<formula>_xlfn.IFS(a1=_xlfn.MAXIFS($a$1:$a$6,$c$1:$c$6,9),true,a1=_xlfn.minifs($a$1:$a$6,$c$1:$c$6,2),true,"
      "true,false)</formula></cfRule></conditionalFormatting>");
  // A > C holds in rows 2, 5 and 6 (5>2, 4>2, 10>9); MAXIFS of A where C is 9 is 10 (row 6),
  // MINIFS of A where C is 2 is 1 (row 1): green in rows 2, 5 and 6, red in row 1.
  const struct {
    const char16_t* address;
    DWORD fill;
  } expected[] = {{u"$A$1", kRed}, {u"$A$2", kGreen}, {u"$A$3", 0}, {u"$A$4", 0}, {u"$A$5", kGreen}, {u"$A$6", kGreen}};
  for (const auto& e : expected) {
    const auto it = cells.find(e.address);
    ASSERT_NE(it, cells.end());
    if (e.fill) {
      EXPECT_EQ(it->second.crFillColor, e.fill) << std::string(e.address, e.address + 4);
    } else {
      EXPECT_NE(it->second.crFillColor, kRed) << std::string(e.address, e.address + 4);
      EXPECT_NE(it->second.crFillColor, kGreen) << std::string(e.address, e.address + 4);
    }
  }
}

TEST_F(ConditionFormulaConversion, AMissingFunctionIsReportedOnceAndItsRuleIsNotMet) {
  // A function of a macro the stand-in cannot run, called by two rules over twelve cells; a
  // function it has beside it.
  std::vector<std::string> warnings;
  ::testing::internal::CaptureStderr();
  const auto cells = Convert(
      "<conditionalFormatting sqref=\"A1:B6\">"
      "<cfRule type=\"expression\" dxfId=\"0\" priority=\"1\"><formula>_xludf.checkrow(a1)&gt;0</formula></cfRule>"
      "<cfRule type=\"expression\" dxfId=\"0\" priority=\"2\"><formula>OR(CheckRow($a1),isodd(ROW()))</formula></cfRule>"
      "<cfRule type=\"expression\" dxfId=\"1\" priority=\"3\"><formula>iseven(ROW())</formula></cfRule>"
      "</conditionalFormatting>",
      [&](const qg::host::ExcelHost& host) { warnings = qg_app::MissingFunctionWarnings(host); });
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string line = "the function CHECKROW cannot be evaluated; conditional formats that use it are taken as not met";
  EXPECT_EQ(warnings, std::vector<std::string>{line});
  // The conversion says so once, on a line of its own.
  const std::string printed = "quillgrid: warning: " + line + "\n";
  ASSERT_NE(err.find(printed), std::string::npos) << err;
  EXPECT_EQ(err.find(printed, err.find(printed) + 1), std::string::npos) << err;
  EXPECT_EQ(err.find("cannot be evaluated"), err.find(printed) + printed.find("cannot be evaluated")) << err;
  // The rules that call it are not met; the one beside them is.
  for (const char16_t* a : {u"$A$1", u"$B$2", u"$A$3", u"$B$6"}) {
    const auto it = cells.find(a);
    ASSERT_NE(it, cells.end());
    const bool evenRow = (a[3] - u'0') % 2 == 0;
    EXPECT_EQ(it->second.crFillColor, evenRow ? kGreen : 0xFFFFFFu) << std::string(a, a + 4);
  }
}

}  // namespace
