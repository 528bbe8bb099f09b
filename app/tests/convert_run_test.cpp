// One conversion in this process over a built workbook: the add-in created by its ProgID,
// connected as Excel connects it and its Finish or Range Import button pressed, and what happens
// when Excel fails midway.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/convert_run.h"
#include "app/workbook_session.h"
#include "app/tests/test_output.h"
#include "companion/tests/isolation.h"
#include "host/excel/host.h"
#include "host/model/builder.h"
#include "link/messages.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/scripted_driver.h"
#include "res/res.h"
#include "res/resource.h"
#include "platform/win/window.h"

namespace {

namespace fs = std::filesystem;
using qg::test::IsolatedEnvironment;
using qg::test::TestDir;
using qg::test::Files;

std::unique_ptr<qg::model::Workbook> Book() {
  qg::model::WorkbookBuilder b(u"Built.xlsx");
  b.Sheet(u"First").Value("A1", u"one").Value("B2", 2.0);
  b.Sheet(u"Second").Value("A1", u"x").Value("C4", u"y");
  return b.Build();
}

class ConvertRunTest : public ::testing::Test {
 protected:
  CScriptedUiDriver m_ui;
  CUiDriverGuard m_guard{m_ui};
};

TEST_F(ConvertRunTest, SelectionOfTheChosenSheetBecomesTheDrawing) {
  const fs::path dir = TestDir();
  auto book = Book();
  std::string error;
  ASSERT_TRUE(qg_app::PrepareWorkbook(*book, {"second", "B2:C4"}, &error)) << error;
  qg_app::ConvertRequest request;
  request.dxfPath = (dir / "s.dxf").string();
  request.selectedRange = true;
  const qg_app::ConvertOutcome out = qg_app::RunConvert(std::move(book), request);
  ASSERT_EQ(out.exitCode, 0) << out.error;
  ASSERT_TRUE(out.drawing);
  EXPECT_TRUE(out.drawing->result.ok);
  EXPECT_EQ(out.drawing->result.stats.tables, 1u);
  EXPECT_EQ(Files(dir), std::vector<std::string>{"s.dxf"});
  EXPECT_TRUE(m_ui.MessageBoxes().empty());
  // Both windows are gone again.
  EXPECT_EQ(FindWindowW(nullptr, kCompanionWindowCaption), nullptr);
  EXPECT_EQ(FindWindowW(nullptr, kAddinWindowCaption), nullptr);
}

TEST_F(ConvertRunTest, ExcelFailingMidwayGivesTheAddinsMessageAndNoDrawing) {
  const fs::path dir = TestDir();
  qg_app::ConvertRequest request;
  request.dxfPath = (dir / "f.dxf").string();
  request.recordsPath = (dir / "f.cap").string();
  request.prepareHost = [](qg::host::ExcelHost& host) { host.FailOn(u"Range.Width", 2, E_FAIL); };
  const qg_app::ConvertOutcome out = qg_app::RunConvert(Book(), request);
  EXPECT_EQ(out.exitCode, 1);
  EXPECT_EQ(out.error, "the import did not complete (see the message above)");
  EXPECT_FALSE(out.drawing);
  ASSERT_EQ(m_ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(std::u16string(m_ui.MessageBoxes()[0].text).rfind(u"Tarvo Quillgrid Error: ", 0), 0u);
  // The capture shows what arrived; no drawing.
  EXPECT_EQ(Files(dir), std::vector<std::string>{"f.cap"});
}

TEST_F(ConvertRunTest, ExcelRefusingCallsEndsWithoutMessage) {
  const fs::path dir = TestDir();
  qg_app::ConvertRequest request;
  request.dxfPath = (dir / "v.dxf").string();
  request.prepareHost = [](qg::host::ExcelHost& host) { host.FailOn(u"Range.Width", 1, VBA_E_IGNORE); };
  const qg_app::ConvertOutcome out = qg_app::RunConvert(Book(), request);
  EXPECT_EQ(out.exitCode, 1);
  EXPECT_EQ(out.error, "the add-in ended the import without sending it");
  EXPECT_TRUE(m_ui.MessageBoxes().empty());
  EXPECT_TRUE(Files(dir).empty());
}

// A Japanese user reads the add-in's messages from its Japanese string table.
TEST_F(ConvertRunTest, AJapaneseUserReadsTheJapaneseMessageText) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"LANGUAGE", {}}, {"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANG", {}}};
  for (auto& v : saved) {
    if (const char* s = std::getenv(v.name)) v.value = s;
    unsetenv(v.name);
  }
  setenv("LANG", "ja_JP.UTF-8", 1);
  const fs::path dir = TestDir();
  qg_app::ConvertRequest request;
  request.dxfPath = (dir / "j.dxf").string();
  request.selectedRange = true;
  request.prepareHost = [](qg::host::ExcelHost& host) { host.SelectNothing(); };  // a bad selection
  const qg_app::ConvertOutcome out = qg_app::RunConvert(Book(), request);
  for (const auto& v : saved) v.value ? setenv(v.name, v.value->c_str(), 1) : unsetenv(v.name);
  EXPECT_EQ(out.exitCode, 1);
  ASSERT_EQ(m_ui.MessageBoxes().size(), 1u);
  const mfc::CResourceModule* module = mfc::CResourceModule::FromHandle(QuillgridResources());
  ASSERT_NE(module, nullptr);
  const std::u16string* japanese = module->FindString(IDS_INVALID_SELECTION, LANGID_JAPANESE);
  const std::u16string* english = module->FindString(IDS_INVALID_SELECTION, LANGID_ENGLISH_US);
  ASSERT_TRUE(japanese && english);
  ASSERT_NE(*japanese, *english);
  // "<text>: 0x%x, %d" with the HRESULT and the step.
  const std::u16string shown(m_ui.MessageBoxes()[0].text);
  const std::u16string lead = japanese->substr(0, japanese->find(u"0x%x"));
  EXPECT_EQ(shown.substr(0, lead.size() + 2), lead + u"0x") << CString(shown).ToUtf8();
  EXPECT_EQ(Files(dir), std::vector<std::string>{});
}

TEST(WorkbookSession, Selections) {
  const struct {
    const char* text;
    bool ok;
    std::size_t areas;
  } cases[] = {{"A1", true, 1},     {"B2:C9", true, 1},  {"$A$1:$B$2", true, 1}, {"A:C", true, 1},
               {"2:4", true, 1},    {"A1:B2,D4", true, 2}, {"A1, C3:D4", true, 2}, {"", false, 0},
               {"A1,", false, 0},   {"1A", false, 0},    {"A1:XFE2", false, 0},  {"Sheet1!A1", false, 0},
               {"A0", false, 0}};
  for (const auto& c : cases) {
    std::vector<qg::model::RangeRef> areas;
    std::string error;
    EXPECT_EQ(qg_app::ParseSelection(c.text, &areas, &error), c.ok) << c.text;
    EXPECT_EQ(areas.size(), c.areas) << c.text;
    if (!c.ok) {
      EXPECT_NE(error.find(c.text), std::string::npos) << error;
    }
  }
}

TEST(WorkbookSession, PrepareLeavesTheWorkbookAloneOnError) {
  auto book = Book();
  book->activeSheet = 0;
  std::string error;
  EXPECT_FALSE(qg_app::PrepareWorkbook(*book, {"Second", "nonsense"}, &error));
  EXPECT_EQ(book->activeSheet, 0);
  EXPECT_FALSE(qg_app::PrepareWorkbook(*book, {"Third", ""}, &error));
  EXPECT_EQ(error, "no sheet named 'Third' (the workbook has: First, Second)");
  ASSERT_TRUE(qg_app::PrepareWorkbook(*book, {"SECOND", "C4:B2,A1"}, &error)) << error;
  EXPECT_EQ(book->activeSheet, 1);
  const auto& view = book->Sheet(1).view;
  ASSERT_EQ(view.selection.size(), 2u);
  EXPECT_EQ(view.selection[0], (qg::model::RangeRef{2, 2, 4, 3}));
  EXPECT_EQ(view.activeCell, (qg::model::CellRef{2, 2}));
}

}  // namespace
