// Imports from end to end in one process: the add-in connected to the Excel stand-in, a companion
// window recording what arrives.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

#include "addin/excel/constants.h"
#include "addin/tests/import_fixture.h"

namespace qg::test {
namespace {

using model::WorkbookBuilder;

// A sheet whose used range is A1 to the given corner, every cell holding a number.
std::unique_ptr<model::Workbook> FilledSheet(int rows, int columns) {
  WorkbookBuilder b(u"Book1.xlsx", u"/data");
  auto s = b.Sheet(u"Sheet1");
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c) s.Value(std::string(1, static_cast<char>('A' + c - 1)) + std::to_string(r), r * 10.0 + c);
  return b.Build();
}

std::vector<std::pair<int64_t, int64_t>> TableSizes(const std::vector<companion::LinkMessage>& messages) {
  std::vector<std::pair<int64_t, int64_t>> sizes;
  for (const auto& m : messages)
    if (m.id == WM_TABLE_SIZE) sizes.emplace_back(m.wParam, m.lParam);
  return sizes;
}

TEST_F(ImportTest, ConnectionReadsTheVersionAndCreatesOneHiddenWindow) {
  Connect(FilledSheet(1, 1));
  EXPECT_EQ(m_addin->m_nExcelVersion, 16);
  EXPECT_EQ(m_addin->m_bSupportWMF, 1);
  EXPECT_NE(FindWindowW(nullptr, kAddinWindowCaption), nullptr);
  CSignalDialog* first = m_addin->m_pSignalDlg;
  m_host->SetVersion(u"12.0");
  ASSERT_EQ(m_addin->InitApp(m_host->Application()), S_OK);
  EXPECT_EQ(m_addin->m_pSignalDlg, first) << "a second connection keeps the window";
  EXPECT_EQ(m_addin->m_nExcelVersion, 12);
}

// Released while still connected, the add-in takes its link window with it: the companion's next
// import request finds no window instead of a freed add-in.
TEST_F(ImportTest, AnAddinDestroyedWhileConnectedTakesItsLinkWindowWithIt) {
  Connect(FilledSheet(2, 2));
  const HWND link = FindWindowW(nullptr, kAddinWindowCaption);
  ASSERT_NE(link, nullptr);
  RecordingCompanion companion;
  m_addin->Release();  // no UninitApp
  m_addin = nullptr;
  EXPECT_EQ(FindWindowW(nullptr, kAddinWindowCaption), nullptr);
  EXPECT_FALSE(IsWindow(link));
  EXPECT_EQ(SendMessageW(link, WM_IMPORT_REQUEST, 0, 0), 0);
  EXPECT_TRUE(Records(companion.messages).empty());
}

TEST_F(ImportTest, AnApplicationlessArgumentIsRefused) {
  auto* addin = new CXQGAddin;
  addin->AddRef();
  EXPECT_EQ(addin->m_nExcelVersion, 9);
  m_ui.Answer(IDOK);
  EXPECT_EQ(addin->OnConnection(nullptr, 0, nullptr, nullptr), S_FALSE);
  ASSERT_EQ(m_ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(m_ui.MessageBoxes()[0].text, CString(u"Can't get the application object."));
  EXPECT_EQ(addin->m_pSignalDlg, nullptr);
  addin->Release();
}

TEST_F(ImportTest, AWholeSheetGoesAsOneTableInGridOrder) {
  WorkbookBuilder b(u"Book1.xlsx", u"/data");
  auto s = b.Sheet(u"Sheet1");
  s.ColumnWidth(1, 1, 40).ColumnWidth(2, 4, 50).RowHeight(2, 20);
  for (const char* cell : {"A1", "D1", "A3", "D3"}) s.Value(cell, 1.0);
  Connect(b.Build());
  RecordingCompanion companion;
  EXPECT_EQ(m_addin->RunImport(FALSE), 0);
  const auto& msgs = companion.messages;
  ASSERT_EQ(msgs.size(), 1u + 12u + 1u);
  EXPECT_EQ(msgs.front().id, WM_TABLE_SIZE);
  EXPECT_EQ(msgs.front().wParam, 3);
  EXPECT_EQ(msgs.front().lParam, 4);
  EXPECT_EQ(msgs.back().id, WM_COMPANION_SIGNAL);
  EXPECT_EQ(msgs.back().lParam, IMPORT_DONE);
  auto records = Records(msgs);
  ASSERT_EQ(records.size(), 12u);
  for (const auto& m : msgs)
    if (m.id == WM_COPYDATA) {
      EXPECT_EQ(m.bytes.size(), kCellRecordSize);
    }
  // The fifth record is row 2, column 1.
  EXPECT_EQ(Text(records[4].szAddress), u"$A$2");
  EXPECT_DOUBLE_EQ(records[4].dLeft, 0);
  EXPECT_DOUBLE_EQ(records[4].dTop, 15);
  EXPECT_DOUBLE_EQ(records[4].dHeight, 20);
  EXPECT_DOUBLE_EQ(records[6].dLeft, 90);
  EXPECT_DOUBLE_EQ(records[6].dWidth, 50);
  EXPECT_EQ(Text(records[11].szMergeAddress), u"$D$3");
  EXPECT_EQ(Text(records[11].szSheetName), u"Sheet1");
  EXPECT_EQ(Text(records[11].szAreaAddress), u"") << "a whole-sheet import has no address text";
  for (const auto& r : records) {
    EXPECT_EQ(r.cbSize, kCellRecordSize);
    EXPECT_EQ(r.nReserved, 0u);
    EXPECT_EQ(r.nTextFlags & ~(kTextHasValue | kTextShrinkToFit), 0u);
  }
  EXPECT_EQ(m_host->ScreenUpdatingLog(), (std::vector<bool>{false, true}));
  EXPECT_EQ(CRegistry::GetProfileString(kGlobalSection, u"LatestFolder"), CString(u"/data"));
  EXPECT_TRUE(m_ui.Problems().empty());
}

TEST_F(ImportTest, WithoutACompanionEveryCellIsStillRead) {
  Connect(FilledSheet(3, 4));
  EXPECT_EQ(m_addin->RunImport(FALSE), 0);
  EXPECT_EQ(m_host->CallCount(u"Range.Item"), 12u);
}

TEST_F(ImportTest, LargeUsedRangesAreTrimmedToTheirLastCells) {
  struct Case {
    const char* corner;  // the used range's last cell, made by a formatted empty cell
    const char* lastValue;
    int64_t rows, columns;
  };
  const Case cases[] = {
      {"F1000", "F50", 60, 6},    // rows >= 300: the last row by rows, x 1.2
      {"CZ20", "J20", 20, 12},    // 104 columns: the last column x 1.2
      {"F300", "F300", 300, 6},   // exactly 300 rows is searched (and keeps 300)
      {"CU299", "CU299", 299, 99},  // 299 x 99 is not trimmed
      {"F12", "A1", 12, 6},       // small used ranges go unchanged
  };
  for (const Case& c : cases) {
    WorkbookBuilder b;
    model::StyleSpec formatted;
    formatted.border.bottom.style = model::BorderStyle::Thin;  // a format that draws
    uint32_t bordered = b.Style(formatted);
    b.Sheet(u"Sheet1").Value("A1", 1.0).Value(c.lastValue, 2.0).Style(c.corner, bordered);
    Connect(b.Build());
    RecordingCompanion companion;
    EXPECT_EQ(m_addin->RunImport(FALSE), 0) << c.corner;
    EXPECT_EQ(TableSizes(companion.messages), (std::vector<std::pair<int64_t, int64_t>>{{c.rows, c.columns}}))
        << c.corner;
    m_addin->UninitApp();
    m_addin->Release();
    m_addin = nullptr;
  }
}

TEST_F(ImportTest, OnlyPrintAreaImportsThePrintArea) {
  CRegistry::WriteProfileInt(kGlobalSection, u"OnlyPrintArea", 1);
  {
    Connect(FilledSheet(5, 5));
    RecordingCompanion companion;
    EXPECT_EQ(m_addin->RunImport(FALSE), 0);
    EXPECT_EQ(TableSizes(companion.messages), (std::vector<std::pair<int64_t, int64_t>>{{5, 5}})) << "no print area";
    m_addin->UninitApp();
    m_addin->Release();
    m_addin = nullptr;
  }
  WorkbookBuilder b;
  b.Sheet(u"Sheet1").Value("A1", 1.0).Value("E5", 1.0);
  b.PrintArea(0, u"$B$2:$C$4");
  Connect(b.Build());
  RecordingCompanion companion;
  EXPECT_EQ(m_addin->RunImport(FALSE), 0);
  EXPECT_EQ(TableSizes(companion.messages), (std::vector<std::pair<int64_t, int64_t>>{{3, 2}}));
  EXPECT_EQ(Text(Records(companion.messages)[0].szAddress), u"$B$2");
}

TEST_F(ImportTest, ATwoAreaSelectionSplitsOnlyWithFuncStateZero) {
  for (int funcState : {0, 1}) {
    CRegistry::WriteProfileInt(kGlobalSection, u"FuncState", funcState);
    WorkbookBuilder b;
    b.Sheet(u"Sheet1").Value("A1", 1.0).Value("F9", 1.0).Select("B2:C3,E5:F6");
    Connect(b.Build());
    RecordingCompanion companion;
    EXPECT_EQ(m_addin->RunImport(TRUE), 0);
    auto records = Records(companion.messages);
    if (funcState == 0) {
      EXPECT_EQ(TableSizes(companion.messages), (std::vector<std::pair<int64_t, int64_t>>{{2, 2}, {2, 2}}));
      ASSERT_EQ(records.size(), 8u);
      EXPECT_EQ(Text(records[0].szAreaAddress), u"$B$2:$C$3");
      EXPECT_EQ(Text(records[4].szAreaAddress), u"$E$5:$F$6");
      EXPECT_EQ(Text(records[4].szAddress), u"$E$5");
    } else {
      EXPECT_EQ(TableSizes(companion.messages).size(), 1u) << "one table with the whole address";
      ASSERT_FALSE(records.empty());
      EXPECT_EQ(Text(records[0].szAreaAddress), u"$B$2:$C$3,$E$5:$F$6");
    }
    m_addin->UninitApp();
    m_addin->Release();
    m_addin = nullptr;
  }
}

TEST_F(ImportTest, ARangeNameReplacesTheAddressWhenAsked) {
  CRegistry::WriteProfileInt(kGlobalSection, u"UseRangeName", 1);
  WorkbookBuilder b;
  b.Sheet(u"Sheet1").Value("A1", 1.0).Select("B2:C3");
  b.Name(u"Prices", u"Sheet1!$B$2:$C$3");
  Connect(b.Build());
  RecordingCompanion companion;
  EXPECT_EQ(m_addin->RunImport(TRUE), 0);
  EXPECT_EQ(Text(Records(companion.messages)[0].szAreaAddress), u"Prices");
  EXPECT_TRUE(m_ui.MessageBoxes().empty());
}

TEST_F(ImportTest, HiddenColumnsAndMergedAreas) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1").ColumnWidth(2, 4, 40).HideColumns(3, 3).Value("B2", u"x").Value("D3", 2.0).Merge("B5:C6")
      .Value("B5", u"merged").Select("B2:D6");
  Connect(b.Build());
  RecordingCompanion companion;
  EXPECT_EQ(m_addin->RunImport(TRUE), 0);
  auto records = Records(companion.messages);
  ASSERT_EQ(records.size(), 15u);
  const CellRecord& c2 = records[1];
  EXPECT_EQ(c2.dWidth, 0);
  EXPECT_EQ(Text(c2.szAddress), u"");
  EXPECT_EQ(c2.dLeft, 0);
  EXPECT_EQ(Text(c2.szSheetName), u"Sheet1");
  EXPECT_DOUBLE_EQ(records[2].dLeft, 40) << "D2 follows B2 directly";
  for (int i : {9, 12}) {  // B5 and B6; C5 and C6 lie in the hidden column
    EXPECT_EQ(Text(records[i].szMergeAddress), u"$B$5:$C$6") << i;
  }
  EXPECT_EQ(records[10].dWidth, 0);
  EXPECT_EQ(Text(records[10].szMergeAddress), u"");
  EXPECT_DOUBLE_EQ(records[9].dMergeWidth, 40) << "the hidden column adds nothing";
  EXPECT_DOUBLE_EQ(records[9].dMergeHeight, 30);
}

TEST_F(ImportTest, ExcelRefusingCallsEndsTheImportQuietly) {
  Connect(FilledSheet(3, 3));
  RecordingCompanion companion;
  m_host->FailOn(u"Range.Width", 5, VBA_E_IGNORE);
  EXPECT_EQ(m_addin->RunImport(FALSE), VBA_E_IGNORE);
  EXPECT_TRUE(m_ui.MessageBoxes().empty());
  EXPECT_EQ(m_host->ScreenUpdatingLog(), (std::vector<bool>{false, true}));
  ASSERT_FALSE(companion.messages.empty());
  EXPECT_NE(companion.messages.back().id, WM_COMPANION_SIGNAL) << "no IMPORT_DONE";
  EXPECT_EQ(CRegistry::GetProfileString(kGlobalSection, u"LatestFolder", u"unset"), CString(u"unset"));
}

TEST_F(ImportTest, AFailureNamesTheStepRowAndColumn) {
  Connect(FilledSheet(3, 3));
  m_host->FailOn(u"Range.Item", 7, E_FAIL);  // row 3, column 1
  m_ui.Answer(IDOK);
  LONG result = m_addin->RunImport(FALSE);
  EXPECT_NE(result, 0);
  EXPECT_EQ(result, m_addin->m_nLine);
  ASSERT_EQ(m_ui.MessageBoxes().size(), 1u);
  CString expected;
  expected.Format(u"Tarvo Quillgrid Error: Unspecified error, %d, -1, 3, 1", result);
  EXPECT_EQ(m_ui.MessageBoxes()[0].text, expected);
  EXPECT_EQ(m_host->ScreenUpdatingLog(), (std::vector<bool>{false, true}));

  // With ShowError off the result is the same and nothing is shown.
  CRegistry::WriteProfileInt(kGlobalSection, u"ShowError", 0);
  m_host->FailOn(u"Range.Item", 7, E_FAIL);
  EXPECT_EQ(m_addin->RunImport(FALSE), result);
  EXPECT_EQ(m_ui.MessageBoxes().size(), 1u);
}

TEST_F(ImportTest, NoActiveWorksheetIsRefusedBeforeAnythingIsSent) {
  m_host = std::make_unique<host::ExcelHost>();
  m_addin = new CXQGAddin;
  m_addin->AddRef();
  m_addin->InitApp(m_host->Application());
  RecordingCompanion companion;
  m_ui.Answer(IDOK);
  LONG result = m_addin->RunImport(FALSE);
  EXPECT_NE(result, 0);
  ASSERT_EQ(m_ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(m_ui.MessageBoxes()[0].text.Find(u"Invalid active worksheet: 0x"), 0);
  EXPECT_TRUE(companion.messages.empty());
}

// The record is reused from cell to cell; each must still arrive as if filled with zeros before
// its cell was read: nothing of a longer text, formula, run list or font name before it, and
// nothing after any field's terminator, even for texts that hold a NUL.
TEST_F(ImportTest, EveryRecordHoldsOnlyItsOwnCellPastEachTerminator) {
  using namespace std::string_literals;
  CRegistry::WriteProfileInt(kGlobalSection, u"TableObjOpt", 1);  // formulas too
  WorkbookBuilder b;
  auto s = b.Sheet(u"Sheet1");
  model::Font wide, nulName;
  wide.name = u"Liberation Sans Narrow";
  nulName.name = u"Ari\0al"s;
  model::StyleSpec wideStyle;
  wideStyle.font = wide;
  const std::u16string longText(3000, u'w');
  s.Rich("A1", longText, {{1000, wide}, {2000, model::Font{}}})
      .Formula("B1", u"LEN(\"abcdefghijklmnopqrstuvwxyz\")", 26.0)
      .Value("C1", u"x")
      .Value("A2", u"ab\0cd"s)
      .Style("A2", b.Style(wideStyle))
      .Rich("C2", u"yz", {{1, nulName}, {1, model::Font{}}})
      .Formula("A3", u"\"p\0q\""s, u"p"s)
      .Value("C3", 1.0);
  Connect(b.Build());
  RecordingCompanion companion;
  ASSERT_EQ(m_addin->RunImport(FALSE), 0);
  const auto records = Records(companion.messages);
  ASSERT_EQ(records.size(), 9u);

  struct Field {
    const char* name;
    std::size_t offset, units;
  };
  const Field fields[] = {
      {"szAddress", offsetof(CellRecord, szAddress), kAddressUnits},
      {"szMergeAddress", offsetof(CellRecord, szMergeAddress), kMergeAddressUnits},
      {"szText", offsetof(CellRecord, szText), kCellTextUnits},
      {"szFormula", offsetof(CellRecord, szFormula), kFormulaUnits},
      {"szFontRuns", offsetof(CellRecord, szFontRuns), kFontRunsUnits},
      {"szFontName", offsetof(CellRecord, szFontName), kCellFontNameUnits},
      {"szAreaAddress", offsetof(CellRecord, szAreaAddress), kAreaAddressUnits},
      {"szSheetName", offsetof(CellRecord, szSheetName), kSheetNameUnits},
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&records[i]);
    for (const Field& f : fields) {
      const auto* units = reinterpret_cast<const char16_t*>(bytes + f.offset);
      std::size_t end = 0;
      while (end < f.units && units[end] != 0) ++end;
      ASSERT_LT(end, f.units) << "record " << i << " " << f.name << " has no terminator";
      for (std::size_t k = end + 1; k < f.units; ++k)
        ASSERT_EQ(units[k], 0) << "record " << i << " " << f.name << " unit " << k << " after the terminator";
    }
    for (std::size_t k = offsetof(BorderEdge, bReserved); k < sizeof(BorderEdge); ++k)
      EXPECT_EQ(reinterpret_cast<const unsigned char*>(&records[i].edgeLeft)[k], 0u);
  }
  EXPECT_EQ(Text(records[0].szText), longText);
  EXPECT_NE(Text(records[0].szFontRuns), u"");
  EXPECT_EQ(Text(records[1].szFormula), u"=LEN(\"abcdefghijklmnopqrstuvwxyz\")");
  EXPECT_EQ(Text(records[2].szText), u"x");
  EXPECT_EQ(Text(records[2].szFormula), u"");
  EXPECT_EQ(Text(records[2].szFontRuns), u"");
  EXPECT_EQ(Text(records[3].szText), u"ab") << "a text ends at its NUL";
  EXPECT_EQ(Text(records[3].szFontName), u"Liberation Sans Narrow");
  const CellRecord& empty = records[4];  // B2
  EXPECT_EQ(Text(empty.szText), u"");
  EXPECT_EQ(Text(empty.szFontName), u"Calibri");
  EXPECT_EQ(empty.dFontSize, 11.0);
  EXPECT_EQ(Text(records[5].szFontRuns), u"") << "a run list ends before a run holding a NUL";
  EXPECT_EQ(Text(records[5].szText), u"yz");
  EXPECT_EQ(Text(records[6].szFormula), u"=\"p") << "a formula ends at its NUL";
  EXPECT_EQ(Text(records[8].szText), u"1");
  EXPECT_EQ(Text(records[8].szFormula), u"");
}

TEST_F(ImportTest, ProgressFollowsTheCells) {
  Connect(FilledSheet(3, 4));
  EXPECT_EQ(m_addin->RunImport(FALSE), 0);
  bool sized = false;
  for (const auto& t : m_ui.Texts()) sized = sized || t.text == CString(u"Table Size: 3 rows X 4 columns");
  EXPECT_TRUE(sized);
  ASSERT_FALSE(m_ui.Progress().empty());
  EXPECT_EQ(m_ui.Progress().back().upper, 12);
  EXPECT_EQ(m_ui.Progress().back().pos, 12);
}

TEST_F(ImportTest, TheLogTracesEveryStep) {
  CRegistry::WriteProfileInt(kGlobalSection, u"LogImport", 1);
  Connect(FilledSheet(1, 2));
  EXPECT_EQ(m_addin->RunImport(FALSE), 0);
  m_addin->UninitApp();
  m_addin->Release();  // destruction writes the end line
  m_addin = nullptr;
  std::ifstream in(m_dir / "home" / "Documents" / "Quillgrid-Import.log", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  EXPECT_EQ(text.rfind(u"Product: Quillgrid.\r\nVersion 5.9.0.0.\r\nSession start: ", 0), 0u);
  EXPECT_NE(text.find(u"\r\n.cpp: "), std::u16string::npos);
  EXPECT_NE(text.find(u"iRow : 1\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"iCol : 2\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"Sheet1: "), std::u16string::npos);
  EXPECT_NE(text.find(u"$B$1: "), std::u16string::npos);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.rfind(u"Session end: ")).back(), u'\n');
  EXPECT_NE(text[text.size() - 2], u'\r');
}

}  // namespace
}  // namespace qg::test
