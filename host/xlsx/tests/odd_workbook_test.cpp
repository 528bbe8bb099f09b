// Odd workbooks: sheet entries that lead to no part are left out and the rest loads; a package
// holding a part name twice and the compound files (encrypted packages, legacy workbooks) are
// refused, each with a message that says which.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "host/xlsx/tests/test_util.h"

namespace qg::xlsx::testing {
namespace {

using ::testing::HasSubstr;

// Three sheets A, B, C built as parts sheet1..3 (relationships rId1..3), listed in the workbook
// as A, then a sheet "Lost" with the relationship id `lostId`, then B and C; the active tab is
// B and the defined names are local to Lost (index 1) and to C (index 3).
PackageBuilder WithLostSheet(const std::string& lostId) {
  PackageBuilder b;
  for (const char* name : {"A", "B", "C"})
    b.Sheet(name, SheetData(std::string("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>") + name + "</t></is></c></row>"));
  b.Omit("xl/workbook.xml");
  b.Part("xl/workbook.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook ") + kMainNs + ">" +
                                "<bookViews><workbookView activeTab=\"2\"/></bookViews><sheets>"
                                "<sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/>"
                                "<sheet name=\"Lost\" sheetId=\"7\" r:id=\"" + lostId + "\"/>"
                                "<sheet name=\"B\" sheetId=\"2\" r:id=\"rId2\"/>"
                                "<sheet name=\"C\" sheetId=\"3\" r:id=\"rId3\"/></sheets><definedNames>"
                                "<definedName name=\"OnLost\" localSheetId=\"1\">Lost!$A$1</definedName>"
                                "<definedName name=\"OnC\" localSheetId=\"3\">C!$A$1</definedName>"
                                "<definedName name=\"Everywhere\">A!$A$1</definedName></definedNames></workbook>");
  return b;
}

TEST(OddWorkbook, SheetEntriesLeadingToNoPartAreLeftOutAndTheRestLoads) {
  const struct {
    const char* name;
    std::string lostId;
    std::string why;
  } cases[] = {
      {"empty relationship id", "", "xl/workbook.xml: its entry has no relationship id"},
      {"unknown relationship id", "rId9", "xl/_rels/workbook.xml.rels: its relationship 'rId9' is not there"},
  };
  for (const auto& c : cases) {
    PackageBuilder b = WithLostSheet(c.lostId);
    const std::string bytes = b.Build();
    LoadResult r = LoadWorkbookFromMemory(bytes.data(), bytes.size(), "book.xlsx");
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error;
    const model::Workbook& wb = *r.workbook;
    ASSERT_EQ(wb.SheetCount(), 3u) << c.name;
    EXPECT_EQ(wb.Sheet(0).name, u"A");
    EXPECT_EQ(wb.Sheet(1).name, u"B");
    EXPECT_EQ(wb.Sheet(2).name, u"C");
    EXPECT_EQ(wb.Sheet(1).StringOf(wb.Sheet(1).GetCell(1, 1)), u"B") << c.name;
    EXPECT_EQ(wb.activeSheet, 1) << c.name;  // B stays the active sheet
    ASSERT_EQ(r.warnings.size(), 1u) << c.name;
    EXPECT_EQ(r.warnings[0], "book.xlsx: sheet 'Lost' is left out: " + c.why) << c.name;
    ASSERT_NE(wb.FindUnreadableSheet(u"lost"), nullptr) << c.name;
    EXPECT_EQ(wb.FindUnreadableSheet(u"lost")->why, c.why);
    EXPECT_EQ(wb.FindUnreadableSheet(u"B"), nullptr);
    // The name local to C follows C to its new index; the one of the lost sheet goes with it.
    ASSERT_NE(wb.FindName(u"OnC", 2), nullptr) << c.name;
    EXPECT_EQ(wb.FindName(u"OnC", 2)->localSheet, 2);
    EXPECT_EQ(wb.FindName(u"OnLost", 1), nullptr) << c.name;
    EXPECT_NE(wb.FindName(u"Everywhere"), nullptr);
  }
}

TEST(OddWorkbook, ASheetWhosePartIsMissingIsLeftOut) {
  PackageBuilder b = WithLostSheet("rId3");  // Lost points at sheet3.xml, which is not there
  b.Omit("xl/worksheets/sheet3.xml");
  const std::string bytes = b.Build();
  LoadResult r = LoadWorkbookFromMemory(bytes.data(), bytes.size(), "book.xlsx");
  ASSERT_TRUE(r.ok()) << r.error;
  // C used the same relationship, so it is left out too.
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_EQ(r.warnings[0], "book.xlsx: sheet 'Lost' is left out: xl/worksheets/sheet3.xml: the sheet part is missing from the package");
  EXPECT_THAT(r.warnings[1], HasSubstr("sheet 'C' is left out"));
  EXPECT_EQ(r.workbook->SheetCount(), 2u);
}

TEST(OddWorkbook, NoReadableSheetIsAnError) {
  PackageBuilder b;
  b.Sheet("Only", SheetData(""));
  b.Omit("xl/workbook.xml");
  b.Part("xl/workbook.xml", std::string("<workbook ") + kMainNs + "><sheets><sheet name=\"Only\" sheetId=\"1\" r:id=\"\"/>"
                                "</sheets></workbook>");
  EXPECT_EQ(LoadError(b.Build()),
            "book.xlsx: xl/workbook.xml: its entry has no relationship id (sheet 'Only'); no sheet of the workbook can be read");
}

// The bytes of `zip` with every header's name `from` renamed to `to` (of the same length).
std::string Renamed(std::string zip, const std::string& from, const std::string& to) {
  EXPECT_EQ(from.size(), to.size());
  for (size_t p = zip.find(from); p != std::string::npos; p = zip.find(from, p + 1)) zip.replace(p, to.size(), to);
  return zip;
}

TEST(OddWorkbook, APartNameHeldTwiceIsRefusedNamingIt) {
  PackageBuilder b;
  b.Sheet("S", SheetData("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"))
      .Sheet("T", SheetData("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"));
  const std::string good = b.Build();
  const struct {
    const char* name;
    std::string to;
    std::string message;
  } cases[] = {
      {"the same name", "xl/worksheets/sheet1.xml", "book.xlsx: xl/worksheets/sheet1.xml: the package holds two parts of this name"},
      {"names that differ in case", "xl/worksheets/SHEET1.xml",
       "book.xlsx: xl/worksheets/SHEET1.xml: the package holds two parts of this name (also as "
       "xl/worksheets/sheet1.xml; part names compare without case)"},
  };
  for (const auto& c : cases) {
    const std::string dup = Renamed(good, "xl/worksheets/sheet2.xml", c.to);
    EXPECT_EQ(LoadError(dup), c.message) << c.name;
    const std::string path = WriteTempFile("book.xlsx", dup);  // from a file, read by hand
    const std::string file = std::filesystem::path(path).filename().string();
    EXPECT_EQ(LoadWorkbook(path).error, file + c.message.substr(c.message.find(':'))) << c.name;
    std::remove(path.c_str());
  }
}

TEST(OddWorkbook, CompoundFilesAreToldApart) {
  const std::string encrypted =
      "the workbook is encrypted (password-protected); encrypted workbooks cannot be read";
  const std::string legacy = "the file is an Excel 97\u2013" "2003 workbook (.xls); save it as .xlsx";
  const std::string other = "the file is an OLE2 compound file (an older Office format), not an xlsx package";
  const struct {
    const char* name;
    std::string file;
    std::string message;
  } cases[] = {
      {"encrypted package", BuildCompoundFile({"EncryptionInfo", "EncryptedPackage"}), encrypted},
      {"encrypted package with its data spaces",
       BuildCompoundFile({"\x06" "DataSpaces", "Version", "DataSpaceMap", "EncryptionInfo", "EncryptedPackage"}), encrypted},
      {"Excel 97-2003 workbook", BuildCompoundFile({"Workbook", "\x05SummaryInformation"}), legacy},
      {"Excel 5 workbook", BuildCompoundFile({"Book"}), legacy},
      {"workbook stream in the directory's second sector",
       BuildCompoundFile({"\x05SummaryInformation", "\x05" "DocumentSummaryInformation", "\x01" "CompObj", "Ctls", "Workbook"}),
       legacy},
      {"a document", BuildCompoundFile({"WordDocument", "1Table"}), other},
      {"no directory", BuildCompoundFile({}).substr(0, 512), other},
      {"all zeros after the signature", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'), other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadError(c.file, "book.xlsx"), "book.xlsx: " + c.message) << c.name;
    const std::string path = WriteTempFile("book.xls", c.file);
    EXPECT_EQ(LoadWorkbook(path).error, std::filesystem::path(path).filename().string() + ": " + c.message) << c.name;
    std::remove(path.c_str());
  }
}

// Hostile tables: a directory chain that runs in a circle and sector numbers beyond the file end
// the reading; the file is still called what it is not proven to be.
TEST(OddWorkbook, HostileCompoundFilesEndTheReading) {
  const auto put32 = [](std::string& f, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) f[at + k] = char(v >> (8 * k));
  };
  std::string loop = BuildCompoundFile({"A", "B", "C", "D", "E", "F", "G"});
  put32(loop, 512 + 4 * 2, 1);  // the directory's second sector leads back to its first
  EXPECT_THAT(LoadError(loop), HasSubstr("OLE2 compound file"));
  std::string far = BuildCompoundFile({"Workbook"});
  put32(far, 0x30, 0x00FFFFFF);  // the directory starts far beyond the end
  EXPECT_THAT(LoadError(far), HasSubstr("OLE2 compound file"));
  std::string table = BuildCompoundFile({"Workbook"});
  put32(table, 0x4C, 0x00FFFFFF);  // the allocation table lies beyond the end
  EXPECT_THAT(LoadError(table), HasSubstr("OLE2 compound file"));
  std::string shift = BuildCompoundFile({"Workbook"});
  shift[0x1E] = 40;  // no such sector size
  EXPECT_THAT(LoadError(shift), HasSubstr("OLE2 compound file"));
}

}  // namespace
}  // namespace qg::xlsx::testing
