// Large sheets are parsed in stretches on several threads. Whatever the thread count and the
// stretch size, the model (or the message for a broken file) must be the one a single pass
// gives. Tiny stretches cut these small sheets into hundreds of pieces.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/xlsx/tests/model_compare.h"
#include "host/xlsx/tests/test_util.h"

namespace qg::xlsx::testing {
namespace {

using ::testing::HasSubstr;

const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Both ends are included, and a `last` below `first` gives an empty string.
std::string Repeat(int first, int last, const std::function<std::string(int)>& row) {
  std::string out;
  for (int r = first; r <= last; ++r) out += row(r);
  return out;
}

std::string N(int v) { return std::to_string(v); }

// Cells name a style by its place in cellXfs: s="1" is the bold font, s="2" number format 14 and
// s="3" number format 4.
std::string StylesWithFonts() {
  return StylesXml(
      "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
      "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
      "<borders><border/></borders><cellXfs><xf/><xf fontId=\"1\"/><xf numFmtId=\"14\"/><xf numFmtId=\"4\"/></cellXfs>");
}

// Six entries: 0 to 4 are plain and 5 is rich. MixedRow refers to them with `r % 6`, so each index
// it forms exists.
std::string SharedStrings() {
  std::string sst = std::string("<sst xmlns=\"") + kMain + "\">";
  for (int i = 0; i < 5; ++i) sst += "<si><t>shared " + N(i) + "</t></si>";
  sst += "<si><r><rPr><i/><sz val=\"8\"/></rPr><t>rich</t></r><r><t> shared</t></r></si></sst>";
  return sst;
}

// Every kind of cell the reader knows, with texts that look like markup, comments and CDATA
// between and inside rows, shared formulas whose master lies many stretches before their
// dependents, a master that is redefined half-way, array formulas, row properties and empty
// self-closing rows.
std::string MixedRow(int r) {
  std::string row = "<row r=\"" + N(r) + "\" spans=\"1:9\"";
  // The divisors 7, 11 and 13 share no factor, so the properties occur alone and together: row 77
  // has a height and is hidden.
  if (r % 7 == 0) row += " ht=\"21.75\" customHeight=\"1\"";
  if (r % 11 == 0) row += " hidden=\"1\"";
  if (r % 13 == 0) row += " customFormat=\"1\" s=\"2\"";
  row += ">";
  std::string R = N(r);
  row += "<c r=\"A" + R + "\" t=\"s\" s=\"1\"><v>" + N(r % 6) + "</v></c>";
  row += "<c r=\"B" + R + "\" s=\"3\"><v>" + R + ".5</v></c>";
  // The escaped text reads like the start tag of the next row, and `_x0041_` stands for the letter
  // A. Row 300 must come out as `<row r="301"> x & yA`.
  row += "<c r=\"C" + R + "\" t=\"inlineStr\"><is><t>&lt;row r=\"" + N(r + 1) + "\"&gt; x &amp; y_x0041_</t></is></c>";
  if (r % 3 == 0)
    row += "<c r=\"D" + R + "\" t=\"inlineStr\"><is><r><rPr><b/><sz val=\"" + N(8 + r % 5) +
           "\"/></rPr><t>bold</t></r><r><t xml:space=\"preserve\"> plain</t></r></is></c>";
  switch (r % 5) {
    case 0: row += "<c r=\"E" + R + "\" t=\"b\"><v>1</v></c>"; break;
    case 1: row += "<c r=\"E" + R + "\" t=\"e\"><v>#N/A</v></c>"; break;
    // The day is 1 to 9, so the fixed "0" in front gives two digits for any row.
    case 2: row += "<c r=\"E" + R + "\" t=\"d\" s=\"2\"><v>2024-03-0" + N(1 + r % 9) + "T12:00:00</v></c>"; break;
    case 3: row += "<c r=\"E" + R + "\" t=\"str\"><f>\"a\"&amp;B" + R + "</f><v>a" + R + "</v></c>"; break;
    default: row += "<c r=\"E" + R + "\" t=\"d\"><v>not a date</v></c>"; break;
  }
  row += "<c r=\"F" + R + "\"><f>B" + R + "*2</f><v>" + N(r * 2) + "</v></c>";
  // G1 holds the formula for the whole column and the other cells give just its index. A stretch
  // further down does not contain the text it needs: G399 must become B399+$B$1, with the first
  // reference moved and the second one fixed.
  if (r == 1) row += "<c r=\"G1\"><f t=\"shared\" ref=\"G1:G400\" si=\"0\">B1+$B$1</f><v>1</v></c>";
  else row += "<c r=\"G" + R + "\"><f t=\"shared\" si=\"0\"/><v>1</v></c>";
  // Index 7 is defined in row 2 and again in row 200, so a dependent has to use the last
  // definition before it: row 150 the first, row 250 the second. Row 1 has no such cell, as
  // nothing is defined yet.
  if (r == 2 || r == 200) row += "<c r=\"H" + R + "\"><f t=\"shared\" ref=\"H2:H400\" si=\"7\">SUM(A" + R + ":C" + R + ")</f></c>";
  else if (r > 2) row += "<c r=\"H" + R + "\"><f t=\"shared\" si=\"7\"/></c>";
  if (r % 40 == 0) row += "<c r=\"I" + R + "\"><f t=\"array\" ref=\"I" + R + ":I" + N(r + 1) + "\">B1:B2*2</f><v>2</v></c>";
  if (r % 50 == 0) row += "<c r=\"J" + R + "\" t=\"inlineStr\"><is><t><![CDATA[<row r=\"1\"><c>]]></t></is></c>";
  // A row tag with a bare '<' inside an attribute value, which a search for row starts can mistake
  // for a real row.
  if (r % 60 == 0) row += "<c r=\"K" + R + "\" note=\"<row r='1'>\"><v>0</v></c>";
  if (r % 17 == 0) row += "<c><v>1</v></c><c t=\"inlineStr\"><is><t>no ref</t></is></c>";  // K, L
  row += "</row>";
  // If this comment were read as a row, A9 would become the number 9 instead of the shared string
  // it is.
  if (r % 50 == 25) row += "<!-- <row r=\"9\"><c r=\"A9\"><v>9</v></c></row> -->";
  // Puts a row far below, such as 100023 after row 23, and the next row goes back to 24. The row
  // numbers therefore do not simply rise through the file.
  if (r % 23 == 0) row += "<row r=\"" + N(r + 100000) + "\" ht=\"6\" customHeight=\"1\"/>";
  return row;
}

// Content after the rows. It comes out right only if reading goes on at the proper place once the
// stretches have been joined.
std::string Tail() {
  return "<mergeCells><mergeCell ref=\"M1:N2\"/></mergeCells>"
         "<conditionalFormatting sqref=\"B1:B400\"><cfRule type=\"cellIs\" priority=\"1\" operator=\"greaterThan\">"
         "<formula>10</formula></cfRule></conditionalFormatting>";
}

PackageBuilder Mixed() {
  PackageBuilder b;
  b.Styles(StylesWithFonts()).SharedStrings(SharedStrings());
  b.Sheet("One", "<cols><col min=\"1\" max=\"2\" width=\"20\" customWidth=\"1\"/></cols>" +
                     SheetData(Repeat(1, 400, MixedRow)) + Tail());
  // A second big sheet: its strings and formulas follow the first sheet's in the pool.
  b.Sheet("Two", SheetData(Repeat(1, 150, MixedRow)));
  return b;
}

struct Loaded {
  LoadResult result;
  LoadTuning::Counts counts;
};

Loaded Load(const std::string& bytes, unsigned threads, size_t stretch, const LoadLimits& limits = {}) {
  Loaded l;
  LoadTuning t;
  t.threads = threads;
  t.stretchBytes = stretch;
  // The pointer is used during the load below and is not kept in `l`, so returning `l` by value
  // leaves nothing pointing at the old object.
  t.counts = &l.counts;
  l.result = LoadWorkbookFromMemory(bytes.data(), bytes.size(), "book.xlsx", limits, t);
  return l;
}

struct Split {
  unsigned threads;
  size_t stretch;
};
// The sizes run from one byte, where cuts fall as densely as they can, to 4096, which leaves these
// sheets in fairly few pieces.
const Split kSplits[] = {{2, 64}, {3, 200}, {8, 64}, {8, 1000}, {4, 4096}, {16, 1}};

// What ExpectSameEverySplit asks of small stretches: OnePass wants at least one fall back to a
// single pass. Alone and Reread want more than ten stretches and no such fall back, and Reread
// also wants a stretch that was read again.
enum class Expect { Alone, Reread, OnePass };  // how the stretches are read at least once

// Loads bytes in one pass and in every split; expects the same model each time, and that
// small stretches were read as `how` says.
void ExpectSameEverySplit(const std::string& bytes, Expect how, const LoadLimits& limits = {}) {
  // The reference model. One thread must mean no stretches at all, whatever size is given; the
  // check on the counter proves that this load did not take the parallel path.
  Loaded one = Load(bytes, 1, 64, limits);
  ASSERT_TRUE(one.result.ok()) << one.result.error;
  EXPECT_EQ(one.counts.stretches, 0u);
  for (const Split& s : kSplits) {
    SCOPED_TRACE("threads " + N(int(s.threads)) + ", stretches of " + N(int(s.stretch)) + " bytes");
    Loaded many = Load(bytes, s.threads, s.stretch, limits);
    // Stops at the first split that fails to load, since the workbook is dereferenced on the next
    // line.
    ASSERT_TRUE(many.result.ok()) << many.result.error;
    ExpectSameWorkbook(*one.result.workbook, *many.result.workbook);
    // The counters are checked for the splits of 64, 200 and 1 bytes. For larger stretches only
    // the model has to be the same.
    if (s.stretch <= 200) {
      if (how == Expect::OnePass) {
        EXPECT_GE(many.counts.onePass, 1u);
      } else {
        EXPECT_GT(many.counts.stretches, 10u);
        EXPECT_EQ(many.counts.onePass, 0u) << "the rest of a sheet was read in one pass";
        if (how == Expect::Reread) {
          EXPECT_GE(many.counts.reread, 1u);
        }
      }
    }
  }
}

TEST(ParallelLoadTest, MixedSheetsComeOutTheSameInEverySplit) {
  std::string bytes = Mixed().Build();
  ExpectSameEverySplit(bytes, Expect::Reread);  // cuts inside comments and CDATA
  // The model is the one the file describes, not merely the same twice.
  Loaded l = Load(bytes, 8, 64);
  ASSERT_TRUE(l.result.ok()) << l.result.error;
  const model::Worksheet& ws = l.result.workbook->Sheet(0);
  EXPECT_GT(l.counts.stretches, 100u);
  EXPECT_EQ(ws.StringOf(ws.GetCell(300, 3)), u"<row r=\"301\"> x & yA");
  EXPECT_EQ(ws.Formula(399, 7), u"=B399+$B$1");
  EXPECT_EQ(ws.Formula(150, 8), u"=SUM(A150:C150)");
  EXPECT_EQ(ws.Formula(250, 8), u"=SUM(A250:C250)");
  EXPECT_EQ(ws.StringOf(ws.GetCell(350, 10)), u"<row r=\"1\"><c>");
  EXPECT_EQ(ws.StringOf(ws.GetCell(34, 10)), u"no ref");
  EXPECT_DOUBLE_EQ(ws.GetRowInfo(100023).height, 6);
  EXPECT_TRUE(ws.GetRowInfo(22).hidden);
  // Row 9 has `9 % 6`, shared string 3, in column A. A number here would mean that the
  // commented-out row after row 25 had been read.
  EXPECT_EQ(ws.GetCell(9, 1).type, model::CellType::String);  // not the commented-out A9 number
  EXPECT_EQ(l.result.workbook->strings.Runs(ws.GetCell(3, 4).string).size(), 2u);
}

TEST(ParallelLoadTest, RowsWithoutNumbersAreReadAgainKnowingTheRowBefore) {
  // From row 120 on rows state no number: they follow the row before, which a stretch that
  // starts there cannot know.
  std::string rows = Repeat(1, 120, MixedRow) + Repeat(121, 300, [](int r) {
    // Row 120 is not a multiple of 23, so no extra row far below follows it and counting goes on
    // with 121. The value equals the intended row number, so a misplaced row shows at once.
    return "<row><c t=\"inlineStr\"><is><t>row " + N(r) + "</t></is></c><c><v>" + N(r) + "</v></c></row>";
  });
  PackageBuilder b;
  b.Styles(StylesWithFonts()).SharedStrings(SharedStrings()).Sheet("S", SheetData(rows) + Tail());
  std::string bytes = b.Build();
  ExpectSameEverySplit(bytes, Expect::Reread);
  Loaded l = Load(bytes, 4, 64);
  ASSERT_TRUE(l.result.ok());
  EXPECT_DOUBLE_EQ(l.result.workbook->Sheet(0).GetCell(300, 2).number, 300);
  EXPECT_EQ(l.result.workbook->Sheet(0).MergedAreas().size(), 1u);
}

TEST(ParallelLoadTest, PrefixedRowsAndRepeatedOrUnorderedRowsMerge) {
  std::string ns = std::string(" xmlns:x=\"") + kMain + "\"";
  // Rows with a prefix declared on <x:sheetData>; row 50 comes back later, row 150 comes before
  // row 149, cells of a row out of order: later cells update the earlier ones.
  std::string rows;
  for (int r = 1; r <= 200; ++r) {
    // Swaps the rows 149 and 150 in the file while both keep their own number and content.
    int n = r == 149 ? 150 : r == 150 ? 149 : r;
    rows += "<x:row r=\"" + N(n) + "\"><x:c r=\"C" + N(n) + "\"><x:v>" + N(n) + "</x:v></x:c><x:c r=\"A" + N(n) +
            "\" t=\"inlineStr\"><x:is><x:t>a" + N(n) + "</x:t></x:is></x:c></x:row>";
    // A50 comes back with a style and no value, so its text must survive and only the style
    // change. B50 is new, and the row gains a height.
    if (r == 180) rows += "<x:row r=\"50\" ht=\"30\"><x:c r=\"A50\" s=\"1\"/><x:c r=\"B50\"><x:v>7</x:v></x:c></x:row>";
  }
  PackageBuilder b;
  // The prefix is declared on `<x:sheetData>`, outside the rows. A stretch that starts at a later
  // row does not see that declaration itself and has to be given it.
  b.Styles(StylesWithFonts()).Sheet("S", "<x:sheetData" + ns + ">" + rows + "</x:sheetData>" + Tail());
  std::string bytes = b.Build();
  ExpectSameEverySplit(bytes, Expect::Alone);
  Loaded l = Load(bytes, 4, 64);
  ASSERT_TRUE(l.result.ok());
  const model::Worksheet& ws = l.result.workbook->Sheet(0);
  EXPECT_EQ(ws.StringOf(ws.GetCell(50, 1)), u"a50");  // the value stays, the style changes
  EXPECT_EQ(ws.GetCell(50, 1).style, 1u);
  EXPECT_DOUBLE_EQ(ws.GetCell(50, 2).number, 7);
  EXPECT_DOUBLE_EQ(ws.GetRowInfo(50).height, 30);
  EXPECT_DOUBLE_EQ(ws.GetCell(149, 3).number, 149);
}

// These rows use column B, while the commented-out rows hold A1. A comment read as rows would add
// a cell or fail, because A1 lies outside any row but the first.
std::string GoodRowForComment(int r) {
  return "<row r=\"" + N(r) + "\"><c r=\"B" + N(r) + "\"><v>" + N(r) + "</v></c></row>";
}

TEST(ParallelLoadTest, RowTagsInsideAttributeValuesAndCommentsEverywhereAreReadInOnePass) {
  // The reader takes '<' inside quoted attribute values; a cut there is not between rows. When
  // joining stretches does not help, the rest of the sheet is read in one pass.
  std::string rows = Repeat(1, 200, [](int r) {
    std::string R = N(r);
    // The attribute value ends in `<row r=`, and its closing quote makes the text that follows
    // look like the start of a row number. The comment after the row ends with an unfinished
    // `<row` as well.
    return "<row r=\"" + R + "\"><c r=\"A" + R + "\" note=\"<row r='1'> <row r=\"><v>" + R +
           "</v></c></row><!-- <row r=\"2\"> <row\n-->";
  });
  PackageBuilder b;
  b.Sheet("S", SheetData(rows));
  ExpectSameEverySplit(b.Build(), Expect::OnePass);
  // A comment full of row tags, longer than several stretches.
  std::string comment = "<!--" + Repeat(1, 100, [](int r) { return "<row r=\"" + N(r) + "\"><c r=\"A1\"/></row>"; }) + "-->";
  PackageBuilder c;
  c.Sheet("S", SheetData(Repeat(1, 100, GoodRowForComment) + comment + Repeat(101, 200, GoodRowForComment)));
  ExpectSameEverySplit(c.Build(), Expect::OnePass);
}

// A shared string table of n items: plain, rich with run fonts, phonetic runs, escapes, items
// wrapped in unknown elements, comments and CDATA with item tags in them.
std::string LargeTable(int n, const std::function<std::string(int)>& special = {}) {
  std::string sst = std::string("<sst xmlns=\"") + kMain + "\" count=\"" + N(n) + "\" uniqueCount=\"" + N(n) + "\">";
  for (int i = 0; i < n; ++i) {
    // A text from `special` takes the place of item i, and an empty one keeps the usual item. This
    // lets a test plant one bad entry in a sound table.
    if (special) {
      std::string x = special(i);
      if (!x.empty()) {
        sst += x;
        continue;
      }
    }
    // Each kind adds exactly one string, so item i has index i. The commented-out item does not
    // count, while the wrapped one and the empty `<si/>` do.
    switch (i % 7) {
      case 0: sst += "<si><t>item " + N(i) + "</t></si>"; break;
      case 1: sst += "<si><r><rPr><b/><sz val=\"" + N(9 + i % 4) + "\"/><color rgb=\"FF00" + N(10 + i % 80) + "00\"/></rPr><t>bold " + N(i) +
                     "</t></r><r><t xml:space=\"preserve\"> and plain</t></r><rPh sb=\"0\" eb=\"1\"><t>phon</t></rPh></si>"; break;
      case 2: sst += "<si><t>&lt;si&gt; _x000D_ &amp; " + N(i) + "</t></si><!-- <si><t>not an item</t></si> -->"; break;
      case 3: sst += "<si><t><![CDATA[<si><t>cdata " + N(i) + "]]></t></si>"; break;
      case 4: sst += "<x:wrap xmlns:x=\"urn:other\"><si><t>wrapped " + N(i) + "</t></si></x:wrap>"; break;
      case 5: sst += "<si/>"; break;
      default: sst += "<si><r><t>run without font</t></r></si>"; break;
    }
  }
  return sst + "</sst>";
}

std::string RowsUsingTable(int n) {
  return Repeat(1, n, [](int r) {
    // Row r refers to entry r - 1. The inline string in column B makes the sheet add strings of
    // its own after those of the table.
    return "<row r=\"" + N(r) + "\"><c r=\"A" + N(r) + "\" t=\"s\"><v>" + N(r - 1) + "</v></c><c r=\"B" + N(r) +
           "\" t=\"inlineStr\"><is><r><rPr><i/></rPr><t>i</t></r></is></c></row>";
  });
}

TEST(ParallelLoadTest, LargeSharedStringTablesComeOutTheSameInEverySplit) {
  PackageBuilder b;
  b.Styles(StylesWithFonts()).SharedStrings(LargeTable(1500)).Sheet("S", SheetData(RowsUsingTable(1500)));
  std::string bytes = b.Build();
  ExpectSameEverySplit(bytes, Expect::Reread);
  Loaded l = Load(bytes, 8, 64);
  ASSERT_TRUE(l.result.ok()) << l.result.error;
  EXPECT_GT(l.counts.tableStretches, 100u);
  const model::Workbook& wb = *l.result.workbook;
  const model::Worksheet& ws = wb.Sheet(0);
  // 1400 is a multiple of 7, so the rows from 1401 on go through the item kinds in order, starting
  // with the plain one. Row 1402 holds item 1401, whose bold run has size 9 + 1401 % 4 = 10.
  EXPECT_EQ(ws.StringOf(ws.GetCell(1401, 1)), u"item 1400");
  EXPECT_EQ(ws.StringOf(ws.GetCell(1403, 1)), u"<si> \r & 1402");
  EXPECT_EQ(ws.StringOf(ws.GetCell(1404, 1)), u"<si><t>cdata 1403");
  EXPECT_EQ(ws.StringOf(ws.GetCell(1405, 1)), u"wrapped 1404");
  EXPECT_EQ(ws.StringOf(ws.GetCell(1406, 1)), u"");
  auto runs = wb.strings.Runs(ws.GetCell(1402, 1).string);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(wb.styles.fonts[size_t(runs[0].font)].size, 9 + 1401 % 4);
  // The phonetic text "phon" of the item must not appear in the string.
  EXPECT_EQ(ws.StringOf(ws.GetCell(1402, 1)), u"bold 1401 and plain");
}

// The bad entries stand at 1100 or later, so many sound stretches come before them. The first
// error in file order has to win, with the same text as in one pass.
TEST(ParallelLoadTest, BrokenSharedStringsGiveTheOnePassMessage) {
  LoadLimits small;
  small.maxTextBytes = 300;
  struct Case {
    const char* name;
    std::function<std::string(int)> special;
    const char* expected;
    LoadLimits limits;
  };
  const Case cases[] = {
      {"UndefinedEntity", [](int i) { return i == 1200 ? std::string("<si><t>&bad;</t></si>") : std::string(); },
       "undefined entity '&bad;'", {}},
      {"TooLong", [](int i) { return i == 1300 ? "<si><t>" + std::string(200, 'a') + "</t><t>" + std::string(200, 'b') + "</t></si>" : std::string(); },
       "xl/sharedStrings.xml: a string is longer than the limit", small},
      {"WrongEndTag", [](int i) { return i == 1100 ? std::string("<si><t>x</t></is>") : std::string(); },
       "expecting </si> instead of </is>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackageBuilder b;
    b.SharedStrings(LargeTable(1500, c.special)).Sheet("S", SheetData(RowsUsingTable(10)));
    std::string bytes = b.Build();
    Loaded one = Load(bytes, 1, 64, c.limits);
    ASSERT_FALSE(one.result.ok());
    EXPECT_THAT(one.result.error, HasSubstr(c.expected));
    for (const Split& s : kSplits) {
      Loaded many = Load(bytes, s.threads, s.stretch, c.limits);
      EXPECT_EQ(many.result.error, one.result.error) << "threads " << s.threads << ", stretch " << s.stretch;
      if (s.stretch <= 200) {
        EXPECT_GT(many.counts.tableStretches, 10u);
      }
    }
  }
}

// --- broken files: the same message as a single pass ---------------------------------------

struct BrokenCase {
  const char* name;
  std::function<std::string(int)> row;  // rows 1..400
  const char* expected;                 // part of the message
  LoadLimits limits;
  // When false, the test leaves out `</sheetData>` and the tail, so the rows run straight into the
  // builder's `</worksheet>`.
  bool closeSheetData = true;
};

std::string GoodRow(int r) {
  std::string R = N(r);
  return "<row r=\"" + R + "\">\n<c r=\"A" + R + "\"><v>" + R + "</v></c><c r=\"B" + R +
         "\" t=\"inlineStr\"><is><t>text " + R + "</t></is></c></row>\n";
}

LoadLimits SmallText() {
  LoadLimits l;
  // Above the short texts of GoodRow and below the 150 + 150 characters of the bad row, where
  // neither piece is too long alone.
  l.maxTextBytes = 200;
  return l;
}
LoadLimits ShallowXml() {
  LoadLimits l;
  // The sound rows just fit: worksheet, sheetData, row, c, is and t are six levels. In the bad row
  // `<z>` is the seventh.
  l.maxXmlDepth = 6;
  return l;
}

std::vector<BrokenCase> BrokenCases() {
  auto at = [](int bad, std::string badRow) {
    // Captures by copy, because the returned function outlives the parameters of `at`.
    return [bad, badRow](int r) { return r == bad ? badRow : GoodRow(r); };
  };
  // The bad row replaces one sound row, late enough that many stretches precede it. In
  // RowNumberTooLarge the second row states no number and follows 1048576, the last row a
  // worksheet can have.
  return {
      {"NotANumber", at(300, "<row r=\"300\"><c r=\"A300\"><v>abc</v></c></row>"), "cell A300: the value 'abc' is not a number", {}},
      {"WrongEndTag", at(250, "<row r=\"250\"><c r=\"A250\"><v>1</v></c></rowx>"), "expecting </row> instead of </rowx>", {}},
      {"CellOutsideItsRow", at(260, "<row r=\"260\"><c r=\"A261\"><v>1</v></c></row>"), "cell A261 lies outside its row 260", {}},
      {"BadReference", at(270, "<row r=\"270\"><c r=\"1A\"><v>1</v></c></row>"), "malformed cell reference '1A'", {}},
      {"SharedStringOutOfRange", at(280, "<row r=\"280\"><c r=\"A280\" t=\"s\"><v>99</v></c></row>"), "refers to shared string 99", {}},
      {"UndefinedEntity", at(290, "<row r=\"290\"><c r=\"A290\" t=\"inlineStr\"><is><t>&nope;</t></is></c></row>"), "undefined entity '&nope;'", {}},
      {"InlineStringTooLong", at(310, "<row r=\"310\"><c r=\"A310\" t=\"inlineStr\"><is><t>" + std::string(150, 'x') +
                                          "</t><t>" + std::string(150, 'y') + "</t></is></c></row>"),
       "a string is longer than the limit", SmallText()},
      {"NestedTooDeep", at(320, "<row r=\"320\"><c r=\"A320\"><x><y><z><w/></z></y></x></c></row>"), "elements nested deeper than 6", ShallowXml()},
      {"RowNumberTooLarge", at(330, "<row r=\"1048576\"/><row/>"), "more rows than a worksheet has", {}},
      {"Unclosed", GoodRow, "expecting </sheetData> instead of </worksheet>", {}, false},
      {"UnclosedMidRow", [](int r) { return r == 400 ? std::string("<row r=\"400\"><c r=\"A400\"><v>1") : GoodRow(r); },
       "expecting </v> instead of </worksheet>", {}, false},
  };
}

TEST(ParallelLoadTest, BrokenRowsLateInTheSheetGiveTheOnePassMessage) {
  for (const BrokenCase& c : BrokenCases()) {
    SCOPED_TRACE(c.name);
    PackageBuilder b;
    b.SharedStrings(SharedStrings());
    std::string rows = Repeat(1, 400, c.row);
    b.Sheet("S", c.closeSheetData ? SheetData(rows) + Tail() : "<sheetData>" + rows);
    std::string bytes = b.Build();
    Loaded one = Load(bytes, 1, 64, c.limits);
    ASSERT_FALSE(one.result.ok());
    EXPECT_THAT(one.result.error, HasSubstr(c.expected));
    EXPECT_THAT(one.result.error, HasSubstr("book.xlsx: "));
    for (const Split& s : kSplits) {
      Loaded many = Load(bytes, s.threads, s.stretch, c.limits);
      EXPECT_FALSE(many.result.ok());
      // The whole message is compared, so part, line and wording must match the single pass.
      EXPECT_EQ(many.result.error, one.result.error) << "threads " << s.threads << ", stretch " << s.stretch;
    }
  }
}

TEST(ParallelLoadTest, PackageLimitTrippingInsideTheSheetGivesTheOnePassMessage) {
  // A sheet of some 600 KB where the package limit trips while it is being unzipped, and the
  // same sheet with a broken row before that point.
  auto row = [](int r) {
    std::string R = N(r);
    return "<row r=\"" + R + "\"><c r=\"A" + R + "\"><v>" + R + "</v></c><c r=\"B" + R + "\" t=\"inlineStr\"><is><t>" +
           std::string(100, 'a' + r % 26) + "</t></is></c></row>";
  };
  LoadLimits limits;
  limits.maxPackageBytes = 300 * 1024;
  // With 0 no row is replaced, as rows count from 1, and the package limit is the error. Row 1000
  // starts within the first 195,000 bytes, well before the limit of 307,200, so there the broken
  // row must be reported instead.
  for (int broken : {0, 1000}) {
    SCOPED_TRACE(broken);
    std::string rows = Repeat(1, 4500, [&](int r) {
      return r == broken ? "<row r=\"" + N(r) + "\"><c r=\"A1\"/></row>" : row(r);
    });
    PackageBuilder b;
    b.Sheet("S", SheetData(rows));
    std::string bytes = b.Build();
    Loaded one = Load(bytes, 1, 64, limits);
    ASSERT_FALSE(one.result.ok());
    EXPECT_THAT(one.result.error, HasSubstr(broken ? "lies outside its row" : "the limit"));
    for (const Split& s : kSplits) {
      if (s.stretch < 64) continue;  // many thousand stretches: slow, and covered above
      Loaded many = Load(bytes, s.threads, s.stretch, limits);
      EXPECT_EQ(many.result.error, one.result.error) << "threads " << s.threads << ", stretch " << s.stretch;
    }
  }
}

TEST(ParallelLoadTest, DefaultTuningLoadsLargeSheetsOnSeveralThreads) {
  // Some 1.5 MB of sheet XML: large enough for the default stretches.
  auto row = [](int r) {
    std::string R = N(r);
    return "<row r=\"" + R + "\"><c r=\"A" + R + "\"><v>" + R + "</v></c><c r=\"B" + R + "\" t=\"inlineStr\"><is><t>" +
           std::string(60, 'a' + r % 26) + "</t></is></c><c r=\"C" + R + "\"><f>A" + R + "*2</f></c></row>";
  };
  PackageBuilder b;
  b.Sheet("S", SheetData(Repeat(1, 12000, row)));
  std::string bytes = b.Build();
  // The stretch size has no effect with one thread; this is the plain single pass to compare with.
  Loaded one = Load(bytes, 1, 1 << 18);
  LoadTuning t;
  LoadTuning::Counts counts;
  t.threads = 4;  // the default stretch size
  t.counts = &counts;
  LoadResult many = LoadWorkbookFromMemory(bytes.data(), bytes.size(), "book.xlsx", {}, t);
  // Both loads must have succeeded before their workbooks are dereferenced below.
  ASSERT_TRUE(one.result.ok() && many.ok());
  ExpectSameWorkbook(*one.result.workbook, *many.workbook);
  // Guards against a default stretch size so large that this sheet is no longer split, which would
  // leave the comparison above without any parallel reading.
  EXPECT_GE(counts.stretches, 4u);
  EXPECT_EQ(counts.onePass, 0u);
  EXPECT_EQ(many.workbook->Sheet(0).Formula(12000, 3), u"=A12000*2");
}

}  // namespace
}  // namespace qg::xlsx::testing
