// Packages that must fail: each gives one message naming the file and the part.
#include <gtest/gtest.h>

#include <cstring>

#include "host/xlsx/tests/test_util.h"

namespace qg::xlsx::testing {
namespace {

using ::testing::HasSubstr;

PackageBuilder Minimal() {
  PackageBuilder b;
  b.Sheet("S", SheetData("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  return b;
}

TEST(MalformedTest, MinimalPackageLoads) {
  auto wb = LoadOk(Minimal());
  ASSERT_TRUE(wb);
  EXPECT_DOUBLE_EQ(wb->Sheet(0).GetCell(1, 1).number, 1);
}

TEST(MalformedTest, TruncatedZip) {
  std::string bytes = Minimal().Build();
  for (size_t keep : {bytes.size() / 2, bytes.size() - 10, size_t(30), size_t(0)}) {
    std::string err = LoadError(bytes.substr(0, keep));
    EXPECT_THAT(err, HasSubstr("book.xlsx: ")) << keep;
    EXPECT_THAT(err, HasSubstr("zip")) << keep;
  }
}

// The place of an entry's field in a zip: `at` bytes into the local header (signature
// PK\3\4, name at 30) or the central directory header (PK\1\2, name at 46) of `name`.
size_t ZipHeaderField(const std::string& zip, const std::string& name, bool central, size_t at) {
  const std::string sig = central ? std::string("PK\1\2", 4) : std::string("PK\3\4", 4);
  const size_t nameAt = central ? 46 : 30;
  for (size_t p = zip.find(sig); p != std::string::npos; p = zip.find(sig, p + 1))
    if (zip.compare(p + nameAt, name.size(), name) == 0) return p + at;
  ADD_FAILURE() << "no header of " << name;
  return 0;
}

TEST(MalformedTest, CorruptDeflatedDataAndChecksumsAreReported) {
  std::string rows;
  for (int r = 1; r <= 400; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r * 7) + "</v></c></row>";
  PackageBuilder b;
  b.Sheet("S", SheetData(rows));
  const std::string good = b.Build();
  ASSERT_TRUE(LoadOk(b));
  const std::string sheet = "xl/worksheets/sheet1.xml";
  auto u16 = [&](const std::string& z, size_t at) { return size_t(uint8_t(z[at])) | size_t(uint8_t(z[at + 1])) << 8; };

  // A byte changed inside the deflated data.
  std::string flipped = good;
  const size_t header = ZipHeaderField(good, sheet, false, 0);
  const size_t data = header + 30 + u16(good, header + 26) + u16(good, header + 28);
  flipped[data + 40] = char(flipped[data + 40] ^ 0x5A);
  EXPECT_THAT(LoadError(flipped), HasSubstr(sheet + ": ")) << "bad data";

  // Sound data under another checksum, in both headers.
  std::string wrongCrc = good;
  for (bool central : {false, true}) {
    const size_t crc = ZipHeaderField(good, sheet, central, central ? 16 : 14);
    wrongCrc[crc] = char(wrongCrc[crc] ^ 0x01);
  }
  EXPECT_THAT(LoadError(wrongCrc), HasSubstr(sheet + ": the part is corrupt")) << "bad checksum";

  // Compressed data cut short (its size halved in both headers).
  auto put32 = [](std::string& z, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) z[at + k] = char(v >> (8 * k));
  };
  auto get32 = [](const std::string& z, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | uint8_t(z[at + k]);
    return v;
  };
  std::string shorter = good;
  for (bool central : {false, true}) {
    const size_t packed = ZipHeaderField(good, sheet, central, central ? 20 : 18);
    put32(shorter, packed, get32(good, packed) / 2);
  }
  EXPECT_THAT(LoadError(shorter), HasSubstr(sheet + ": the part is corrupt")) << "cut short";
}

TEST(MalformedTest, EncryptedWorkbookIsNamed) {
  const std::string cfb = BuildCompoundFile({"EncryptionInfo", "EncryptedPackage"});
  EXPECT_THAT(LoadError(cfb), HasSubstr("encrypted"));
  std::string path = WriteTempFile("enc.xlsx", cfb);
  LoadResult r = LoadWorkbook(path);
  EXPECT_FALSE(r.ok());
  EXPECT_THAT(r.error, HasSubstr("enc.xlsx: the workbook is encrypted"));
  std::remove(path.c_str());
}

TEST(MalformedTest, MissingParts) {
  EXPECT_THAT(LoadError(Minimal().Omit("xl/workbook.xml").Build()), HasSubstr("xl/workbook.xml: the workbook part is missing"));
  EXPECT_THAT(LoadError(Minimal().Omit("_rels/.rels").Build()), HasSubstr("no workbook part"));
  EXPECT_THAT(LoadError(Minimal().Omit("[Content_Types].xml").Build()), HasSubstr("[Content_Types].xml"));
  EXPECT_THAT(LoadError(Minimal().Omit("xl/worksheets/sheet1.xml").Build()), HasSubstr("xl/worksheets/sheet1.xml: the sheet part is missing"));
}

TEST(MalformedTest, BadXmlNamesPartAndLine) {
  PackageBuilder b;
  b.Sheet("S", SheetData("<row r=\"1\">\n<c r=\"A1\"><v>1</v></c>\n</rowx>"));
  std::string err = LoadError(b.Build());
  EXPECT_THAT(err, HasSubstr("book.xlsx: xl/worksheets/sheet1.xml: line 4: expecting </row>"));
  PackageBuilder unclosed;
  unclosed.Sheet("S", "<sheetData><row r=\"1\">");
  EXPECT_THAT(LoadError(unclosed.Build()), HasSubstr("xl/worksheets/sheet1.xml"));
  PackageBuilder attr;
  attr.Sheet("S", "<sheetData><row r=1/></sheetData>");
  EXPECT_THAT(LoadError(attr.Build()), HasSubstr("without quotes"));
}

TEST(MalformedTest, EntityExpansionIsRefused) {
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>"
                     "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>&lol2;</t></si></sst>";
  PackageBuilder b = Minimal();
  b.SharedStrings(bomb);
  EXPECT_THAT(LoadError(b.Build()), HasSubstr("xl/sharedStrings.xml: line 1: the part declares a DTD"));
  PackageBuilder u = Minimal();
  u.SharedStrings("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>&nope;</t></si></sst>");
  EXPECT_THAT(LoadError(u.Build()), HasSubstr("undefined entity '&nope;'"));
}

TEST(MalformedTest, RelationshipTargetsMustStayInsideThePackage) {
  // A sheet of the workbook pointing two levels up from xl/.
  std::string wbRels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                       "Target=\"../../etc/passwd\"/></Relationships>";
  PackageBuilder w = Minimal();
  w.Omit("xl/_rels/workbook.xml.rels").Part("xl/_rels/workbook.xml.rels", wbRels);
  EXPECT_THAT(LoadError(w.Build()), HasSubstr("book.xlsx: xl/_rels/workbook.xml.rels: relationship target '../../etc/passwd' points outside the package (refused)"));
  PackageBuilder b;
  b.Sheet("S", SheetData("") + "<drawing r:id=\"rId1\"/>", {{"rId1", "drawing", "../../../etc/passwd"}});
  EXPECT_THAT(LoadError(b.Build()), HasSubstr("xl/worksheets/_rels/sheet1.xml.rels: relationship target '../../../etc/passwd' points outside the package"));
  PackageBuilder abs;
  abs.Sheet("S", SheetData("") + "<drawing r:id=\"rId1\"/>", {{"rId1", "drawing", "/../x.xml"}});
  EXPECT_THAT(LoadError(abs.Build()), HasSubstr("outside the package"));
  // Inside the package but missing: an optional part is simply absent.
  PackageBuilder missing;
  missing.Sheet("S", SheetData("") + "<drawing r:id=\"rId1\"/>", {{"rId1", "drawing", "../../etc/passwd"}});
  EXPECT_TRUE(LoadOk(missing));
}

TEST(MalformedTest, ExternalRelationshipsAreNeverFollowed) {
  PackageBuilder b;
  b.Sheet("S", SheetData("") + "<drawing r:id=\"rId1\"/>", {{"rId1", "drawing", "EXTERNAL:file:///etc/passwd"}});
  auto wb = LoadOk(b);
  ASSERT_TRUE(wb);
  EXPECT_TRUE(wb->Sheet(0).shapes.empty());
}

// Rewrites the uncompressed size of an entry in both zip headers.
std::string ClaimSize(std::string zip, const std::string& name, uint32_t size) {
  auto patch = [&](size_t at) { std::memcpy(&zip[at], &size, 4); };
  for (size_t i = 0; i + 46 < zip.size(); ++i) {
    if (zip.compare(i, 4, "PK\x03\x04") == 0 && zip.compare(i + 30, name.size(), name) == 0) patch(i + 22);
    if (zip.compare(i, 4, "PK\x01\x02") == 0 && zip.compare(i + 46, name.size(), name) == 0) patch(i + 24);
  }
  return zip;
}

TEST(MalformedTest, PartClaimingGigabytesFailsCleanly) {
  std::string zip = ClaimSize(Minimal().Build(), "xl/worksheets/sheet1.xml", 0xF0000000u);
  std::string err = LoadError(zip);
  EXPECT_THAT(err, HasSubstr("book.xlsx: "));
  EXPECT_FALSE(err.empty());
}

// 0xFFFFFFFF in a size field stands for a 64-bit size kept elsewhere; without it the message says
// so, from a file as from memory, rather than that a file is missing.
TEST(MalformedTest, SizeFieldOfAllOnesWithoutItsZip64Field) {
  const std::string zip = ClaimSize(Minimal().Build(), "xl/worksheets/sheet1.xml", 0xFFFFFFFFu);
  const std::string why = "not a valid xlsx package (zip): a size or offset field of the zip directory is 0xFFFFFFFF";
  EXPECT_THAT(LoadError(zip), HasSubstr("book.xlsx: " + why));
  const std::string path = WriteTempFile("ones.xlsx", zip);
  EXPECT_THAT(LoadWorkbook(path).error, HasSubstr("ones.xlsx: " + why));
  std::remove(path.c_str());
}

TEST(MalformedTest, SizeAndRatioLimits) {
  // 4 MiB of repeated rows compress far beyond 1000:1.
  std::string rows;
  rows.reserve(4 << 20);
  while (rows.size() < (4u << 20)) rows += "<row><c><v>1</v></c></row>";
  PackageBuilder b;
  b.Sheet("S", SheetData(rows));
  std::string bytes = b.Build();
  LoadLimits tight;
  tight.maxCompressionRatio = 50;
  EXPECT_THAT(LoadError(bytes, "book.xlsx", tight), HasSubstr("xl/worksheets/sheet1.xml: the part expands"));
  LoadLimits small;
  small.maxPartBytes = 1 << 20;
  EXPECT_THAT(LoadError(bytes, "book.xlsx", small), HasSubstr("xl/worksheets/sheet1.xml: the part is 4 MiB uncompressed, more than the limit of 1 MiB"));
  LoadLimits total;
  total.maxPackageBytes = 2 << 20;
  EXPECT_THAT(LoadError(bytes, "book.xlsx", total), HasSubstr("more than 2 MiB"));
}

TEST(MalformedTest, DepthAndTextLimits) {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<x>";
  PackageBuilder b;
  b.Sheet("S", deep);
  EXPECT_THAT(LoadError(b.Build()), HasSubstr("nested deeper than 256"));
  LoadLimits small;
  small.maxTextBytes = 1000;
  PackageBuilder t = Minimal();
  t.SharedStrings("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" + std::string(5000, 'a') + "</t></si></sst>");
  EXPECT_THAT(LoadError(t.Build(), "book.xlsx", small), HasSubstr("longer than the limit"));
}

TEST(MalformedTest, BadCellRecords) {
  struct { const char* row; const char* message; } cases[] = {
      {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>", "cell A1: refers to shared string 5, but the table has 0"},
      {"<row r=\"1\"><c r=\"A1\"><v>abc</v></c></row>", "cell A1: the value 'abc' is not a number"},
      {"<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>", "malformed cell reference '1A'"},
      {"<row r=\"2\"><c r=\"A1\"><v>1</v></c></row>", "cell A1 lies outside its row 2"},
      {"<c r=\"A1\"><v>1</v></c>", ""},  // a cell outside any row is ignored by depth
  };
  for (const auto& c : cases) {
    PackageBuilder b;
    b.Sheet("S", SheetData(c.row));
    std::string bytes = b.Build();
    LoadResult r = LoadWorkbookFromMemory(bytes.data(), bytes.size(), "book.xlsx");
    if (!*c.message) {
      EXPECT_TRUE(r.ok()) << r.error;
      continue;
    }
    EXPECT_FALSE(r.ok()) << c.row;
    EXPECT_THAT(r.error, HasSubstr(std::string("xl/worksheets/sheet1.xml: line 2: ") + c.message)) << r.error;
  }
}

// A row of a large sheet on two lines, as a producer that breaks its lines writes it.
std::string TwoLineRow(int r) {
  const std::string R = std::to_string(r);
  return "<row r=\"" + R + "\">\n<c r=\"A" + R + "\"><v>" + R + "</v></c><c r=\"B" + R +
         "\" t=\"inlineStr\"><is><t>text " + R + "</t></is></c></row>\n";
}

TEST(MalformedTest, BrokenRowsLateInALargeSheetNameTheirLine) {
  // 3000 rows of some 300 KB, far more than the reader holds at a time: the part's line 2
  // starts row 1, so row r starts on line 2r and the rows after the last on line 6002.
  LoadLimits smallText;
  smallText.maxTextBytes = 200;
  LoadLimits shallow;
  shallow.maxXmlDepth = 6;
  LoadLimits smallPackage;
  smallPackage.maxPackageBytes = 200 * 1024;
  struct Case {
    const char* name;
    int badRow;           // the row given as `row` instead of a sound one (0: none)
    std::string row;
    std::string message;  // part of the message
    LoadLimits limits = {};
    bool closed = true;   // the sheet's elements are closed
  };
  const std::string sheet = "book.xlsx: xl/worksheets/sheet1.xml: ";
  const Case cases[] = {
      {"NotANumber", 2500, "<row r=\"2500\"><c r=\"A2500\"><v>abc</v></c></row>",
       sheet + "line 5000: cell A2500: the value 'abc' is not a number"},
      {"SharedStringOutOfRange", 2500, "<row r=\"2500\"><c r=\"A2500\" t=\"s\"><v>99</v></c></row>",
       sheet + "line 5000: cell A2500: refers to shared string 99, but the table has 2"},
      {"CellOutsideItsRow", 2500, "<row r=\"2500\"><c r=\"A2501\"><v>1</v></c></row>",
       sheet + "line 5000: cell A2501 lies outside its row 2500"},
      {"WrongEndTag", 2500, "<row r=\"2500\"><c r=\"A2500\"><v>1</v></c></rowx>",
       sheet + "line 5000: expecting </row> instead of </rowx>"},
      {"UndefinedEntityInAnInlineString", 2500, "<row r=\"2500\"><c r=\"A2500\" t=\"inlineStr\"><is><t>&nope;</t></is></c></row>",
       sheet + "line 5000: undefined entity '&nope;'"},
      // Each text is under the limit, the string they make is not.
      {"InlineStringTooLong", 2500, "<row r=\"2500\"><c r=\"A2500\" t=\"inlineStr\"><is><t>" + std::string(150, 'x') +
                                        "</t><t>" + std::string(150, 'y') + "</t></is></c></row>",
       "a string is longer than the limit", smallText},
      {"NestedTooDeep", 2500, "<row r=\"2500\"><c r=\"A2500\"><x><y><z><w/></z></y></x></c></row>",
       sheet + "line 5000: elements nested deeper than 6", shallow},
      {"RowNumberTooLarge", 2500, "<row r=\"1048576\"/><row/>", sheet + "line 5000: more rows than a worksheet has"},
      {"Unclosed", 0, "", sheet + "line 6002: expecting </sheetData> instead of </worksheet>", {}, false},
      {"UnclosedMidRow", 3000, "<row r=\"3000\"><c r=\"A3000\"><v>1", sheet + "line 6000: expecting </v> instead of </worksheet>",
       {}, false},
      // The package limit trips while the sheet streams in, unless a broken row comes first.
      {"PackageLimitInsideTheSheet", 0, "", sheet + "the package holds more than 204800 bytes of uncompressed data, the limit",
       smallPackage},
      {"BrokenRowBeforeThePackageLimit", 1000, "<row r=\"1000\"><c r=\"A1\"/></row>",
       sheet + "line 2000: cell A1 lies outside its row 1000", smallPackage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rows;
    for (int r = 1; r <= 3000; ++r) rows += r == c.badRow ? c.row : TwoLineRow(r);
    PackageBuilder b;
    b.SharedStrings("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>a</t></si><si><t>b</t></si></sst>");
    b.Sheet("S", c.closed ? SheetData(rows) + "<mergeCells><mergeCell ref=\"M1:N2\"/></mergeCells>" : "<sheetData>" + rows);
    EXPECT_THAT(LoadError(b.Build(), "book.xlsx", c.limits), HasSubstr(c.message));
  }
}

TEST(MalformedTest, BrokenItemsLateInALargeSharedStringTableNameTheirLine) {
  // 1500 items of some 150 KB, one a line below the table's start tag: item i is on line i + 3.
  LoadLimits smallText;
  smallText.maxTextBytes = 300;
  struct Case {
    const char* name;
    std::string item;  // item 1200
    std::string message;
    LoadLimits limits = {};
  } cases[] = {
      {"UndefinedEntity", "<si><t>&bad;</t></si>", "xl/sharedStrings.xml: line 1203: undefined entity '&bad;'"},
      {"WrongEndTag", "<si><t>x</t></is>", "xl/sharedStrings.xml: line 1203: expecting </si> instead of </is>"},
      // Each text is under the limit, the string they make is not.
      {"TooLong", "<si><t>" + std::string(200, 'a') + "</t><t>" + std::string(200, 'b') + "</t></si>",
       "book.xlsx: xl/sharedStrings.xml: a string is longer than the limit", smallText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n";
    for (int i = 0; i < 1500; ++i) sst += (i == 1200 ? c.item : "<si><t>item " + std::to_string(i) + " " + std::string(80, '.') + "</t></si>") + "\n";
    PackageBuilder b = Minimal();
    b.SharedStrings(sst + "</sst>");
    EXPECT_THAT(LoadError(b.Build(), "book.xlsx", c.limits), HasSubstr(c.message));
  }
}

TEST(MalformedTest, NotAWorkbook) {
  std::string docx = BuildZip({{"[Content_Types].xml",
                                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
                               {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                               "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
                               {"word/document.xml", "<w:document xmlns:w=\"x\"/>"}});
  EXPECT_THAT(LoadError(docx), HasSubstr("word/document.xml: the package is not a workbook"));
  EXPECT_THAT(LoadError("hello, this is plain text"), HasSubstr("not a valid xlsx package"));
}

TEST(MalformedTest, MissingFileIsReported) {
  LoadResult r = LoadWorkbook("/nonexistent/dir/none.xlsx");
  EXPECT_FALSE(r.ok());
  EXPECT_THAT(r.error, HasSubstr("none.xlsx: cannot open the file"));
}

}  // namespace
}  // namespace qg::xlsx::testing
