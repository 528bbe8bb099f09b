// An import that the companion refuses at its first table, because it is serving another
// add-in's import: the add-in stops there with one message and a nonzero result, and sends
// nothing more. And one that the companion dropped before it ended (it stopped waiting for it):
// refused at IMPORT_DONE, it fails the same way instead of passing for a drawing.
#include <gtest/gtest.h>

#include "addin/tests/import_fixture.h"

namespace qg::test {
namespace {

// A companion window in this process that answers every table size with `answer` and every
// signal with `signalAnswer`.
class AnsweringCompanion {
 public:
  explicit AnsweringCompanion(LRESULT answer, LRESULT signalAnswer = 0) {
    s_answer = answer;
    s_signalAnswer = signalAnswer;
    s_messages.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &AnsweringCompanion::Proc;
    wc.lpszClassName = u"QuillgridAnsweringCompanion";
    RegisterClassW(&wc);  // a second registration fails harmlessly
    m_hwnd = CreateWindowExW(0, wc.lpszClassName, kCompanionWindowCaption, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                             nullptr);
  }
  ~AnsweringCompanion() { DestroyWindow(m_hwnd); }
  static inline std::vector<UINT> s_messages;

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_TABLE_SIZE && msg != WM_COMPANION_SIGNAL && msg != WM_COPYDATA)
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    s_messages.push_back(msg);
    return msg == WM_TABLE_SIZE ? s_answer : msg == WM_COMPANION_SIGNAL ? s_signalAnswer : 0;
  }
  static inline LRESULT s_answer = 0;
  static inline LRESULT s_signalAnswer = 0;
  HWND m_hwnd = nullptr;
};

std::unique_ptr<model::Workbook> TwoByTwo() {
  model::WorkbookBuilder b(u"Book1.xlsx", u"/data");
  auto s = b.Sheet(u"Sheet1");
  for (const char* cell : {"A1", "B1", "A2", "B2"}) s.Value(cell, 1.0);
  return b.Build();
}

TEST_F(ImportTest, ABusyCompanionStopsTheImportAtItsFirstTable) {
  Connect(TwoByTwo());
  AnsweringCompanion companion(kCompanionBusy);
  m_ui.Answer(IDOK);
  const LONG result = m_addin->RunImport(FALSE);
  EXPECT_NE(result, 0);
  ASSERT_EQ(m_ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(m_ui.MessageBoxes()[0].text,
            CString(u"The companion is busy with another import. Nothing was imported; try again when it has finished."));
  EXPECT_EQ(AnsweringCompanion::s_messages, std::vector<UINT>{WM_TABLE_SIZE}) << "no record, no IMPORT_DONE";
  EXPECT_EQ(m_host->ScreenUpdatingLog(), (std::vector<bool>{false, true}));
  EXPECT_EQ(CRegistry::GetProfileString(kGlobalSection, u"LatestFolder", u"unset"), CString(u"unset"));
}

TEST_F(ImportTest, AnImportTheCompanionDroppedBeforeItEndedFails) {
  Connect(TwoByTwo());
  AnsweringCompanion companion(0, kCompanionBusy);
  m_ui.Answer(IDOK);
  EXPECT_NE(m_addin->RunImport(FALSE), 0);
  ASSERT_EQ(m_ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(m_ui.MessageBoxes()[0].text, CString(u"The companion dropped this import before it ended (it waited too "
                                                 u"long for the next part). Nothing was imported; try again."));
  EXPECT_EQ(AnsweringCompanion::s_messages.size(), 1u + 4u + 1u);
  EXPECT_EQ(m_host->ScreenUpdatingLog(), (std::vector<bool>{false, true}));
}

TEST_F(ImportTest, AnyOtherAnswerToTheTableSizeTakesTheTable) {
  for (const LRESULT answer : {LRESULT(0), LRESULT(1), kCompanionBusy + 1, LRESULT(-1)}) {
    Connect(TwoByTwo());
    AnsweringCompanion companion(answer);
    EXPECT_EQ(m_addin->RunImport(FALSE), 0) << answer;
    EXPECT_TRUE(m_ui.MessageBoxes().empty()) << answer;
    EXPECT_EQ(AnsweringCompanion::s_messages.size(), 1u + 4u + 1u) << answer;
    EXPECT_EQ(AnsweringCompanion::s_messages.back(), UINT(WM_COMPANION_SIGNAL)) << answer;
    m_addin->UninitApp();
    m_addin->Release();
    m_addin = nullptr;
  }
}

}  // namespace
}  // namespace qg::test
