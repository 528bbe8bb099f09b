// quillgrid convert on odd workbooks, as a user runs it: what loads says what it left out, what
// cannot be converted gets one message, a nonzero exit and no output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/tests/process.h"
#include "app/tests/test_output.h"
#include "companion/tests/isolation.h"
#include "host/xlsx/tests/package_builder.h"

namespace {

namespace fs = std::filesystem;
using qg::test::IsolatedEnvironment;
using qg::xlsx::testing::BuildCompoundFile;
using qg::xlsx::testing::kMainNs;
using qg::xlsx::testing::PackageBuilder;
using qg::test::TestDir;
using qg::test::Files;

std::string Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

std::string Row(const std::string& text) {
  return "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + text + "</t></is></c></row></sheetData>";
}

// Sheets "Data" and "More", with a third entry "Macro1" between them whose relationship id is
// empty, as a round trip through another program leaves macro sheets.
std::string WithLostMacroSheet() {
  PackageBuilder b;
  b.Sheet("Data", Row("hello")).Sheet("More", Row("more"));
  b.Omit("xl/workbook.xml");
  b.Part("xl/workbook.xml", std::string("<workbook ") + kMainNs + "><sheets>"
                                "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>"
                                "<sheet name=\"Macro1\" sheetId=\"5\" r:id=\"\"/>"
                                "<sheet name=\"More\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>");
  return b.Build();
}

TEST(OddWorkbookCommand, ASheetThatCannotBeReadIsLeftOutAndSaidSo) {
  const fs::path dir = TestDir("work");
  const std::string book = Write(dir / "lost.xlsx", WithLostMacroSheet());
  const std::string dxf = (dir / "work" / "more.dxf").string();
  const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", book, "--sheet", "More", "-o", dxf}, (dir / "more").string());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("quillgrid convert: warning: lost.xlsx: sheet 'Macro1' is left out: xl/workbook.xml: its entry "
                       "has no relationship id\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(qg::test::Slurp(dxf).find("more"), std::string::npos);

  // Asking for it by name says why it cannot be read, and nothing is written.
  const std::string none = (dir / "work" / "macro.dxf").string();
  const auto m = qg::test::Run({QG_QUILLGRID_EXE, "convert", book, "--sheet", "macro1", "-o", none}, (dir / "macro").string());
  EXPECT_NE(m.code, 0);
  EXPECT_EQ(m.err, "quillgrid convert: " + book + ": sheet 'macro1' cannot be read: xl/workbook.xml: its entry has no "
                   "relationship id\n");
  EXPECT_EQ(Files(dir / "work"), std::vector<std::string>{"more.dxf"});
}

TEST(OddWorkbookCommand, WhatCannotBeConvertedGetsItsMessageAndNoOutput) {
  const fs::path dir = TestDir("work");
  PackageBuilder two;
  two.Sheet("S", Row("s")).Sheet("T", Row("t"));
  std::string duplicated = two.Build();
  for (size_t p = duplicated.find("sheet2.xml"); p != std::string::npos; p = duplicated.find("sheet2.xml", p + 1))
    duplicated.replace(p, 10, "sheet1.xml");
  const struct {
    const char* file;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"dup.xlsx", duplicated, "dup.xlsx: xl/worksheets/sheet1.xml: the package holds two parts of this name"},
      {"old.xls", BuildCompoundFile({"Workbook"}), "old.xls: the file is an Excel 97\u2013" "2003 workbook (.xls); save it as .xlsx"},
      {"old.xlsx", BuildCompoundFile({"Book"}), "old.xlsx: the file is an Excel 97\u2013" "2003 workbook (.xls); save it as .xlsx"},
      {"locked.xlsx", BuildCompoundFile({"EncryptionInfo", "EncryptedPackage"}),
       "locked.xlsx: the workbook is encrypted (password-protected); encrypted workbooks cannot be read"},
  };
  for (const auto& c : cases) {
    const std::string book = Write(dir / c.file, c.bytes);
    const auto r = qg::test::Run({QG_QUILLGRID_EXE, "convert", book, "-o", (dir / "work" / "out.dxf").string()},
                                 (dir / c.file).string());
    EXPECT_NE(r.code, 0) << c.file;
    EXPECT_EQ(r.err, "quillgrid convert: " + c.message + "\n") << c.file;
    EXPECT_TRUE(Files(dir / "work").empty()) << c.file;
  }
}

}  // namespace

namespace {

// "Data", a worksheet, then a chart sheet "Chart1" (the active one) and a dialog sheet "Dialog1".
std::string WithChartAndDialogSheets() {
  PackageBuilder b;
  b.Sheet("Data", Row("hello"));
  b.Omit("xl/workbook.xml");
  b.Part("xl/workbook.xml", std::string("<workbook ") + kMainNs + "><bookViews><workbookView activeTab=\"1\"/></bookViews><sheets>"
                                "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>"
                                "<sheet name=\"Chart1\" sheetId=\"2\" r:id=\"rId2\"/>"
                                "<sheet name=\"Dialog1\" sheetId=\"3\" r:id=\"rId3\"/></sheets></workbook>");
  b.Omit("xl/_rels/workbook.xml.rels");
  b.Rels("xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                             {"rId2", "chartsheet", "chartsheets/sheet1.xml"},
                             {"rId3", "dialogsheet", "dialogsheets/sheet1.xml"}});
  b.Part("xl/chartsheets/sheet1.xml", std::string("<chartsheet ") + kMainNs + "><sheetViews><sheetView workbookViewId=\"0\"/>"
                                          "</sheetViews></chartsheet>");
  b.Part("xl/dialogsheets/sheet1.xml", std::string("<dialogsheet ") + kMainNs + "><sheetViews><sheetView workbookViewId=\"0\"/>"
                                           "</sheetViews></dialogsheet>");
  return b.Build();
}

TEST(OddWorkbookCommand, AChartOrDialogSheetIsNoWorksheetToConvert) {
  const fs::path dir = TestDir("work");
  const std::string book = Write(dir / "sheets.xlsx", WithChartAndDialogSheets());
  const std::string dxf = (dir / "work" / "out.dxf").string();
  const struct {
    const char* name;
    std::vector<std::string> sheet;
  } cases[] = {
      {"active chart sheet", {}},
      {"--sheet naming the chart sheet", {"--sheet", "Chart1"}},
      {"--sheet naming the dialog sheet", {"--sheet", "dialog1"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::vector<std::string> args{QG_QUILLGRID_EXE, "convert", book, "-o", dxf};
    args.insert(args.end(), c.sheet.begin(), c.sheet.end());
    const auto r = qg::test::Run(args, (dir / ("run" + std::to_string(n++))).string());
    EXPECT_NE(r.code, 0) << c.name;
    // The add-in asks the active sheet for a worksheet and is told it is none (E_NOINTERFACE).
    EXPECT_NE(r.err.find("Invalid active worksheet: 0x80004002, "), std::string::npos) << c.name << ": " << r.err;
    EXPECT_TRUE(Files(dir / "work").empty()) << c.name;
  }
  // The worksheet beside them converts.
  const auto ok = qg::test::Run({QG_QUILLGRID_EXE, "convert", book, "--sheet", "Data", "-o", dxf}, (dir / "data").string());
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_NE(qg::test::Slurp(dxf).find("hello"), std::string::npos);
}

}  // namespace
