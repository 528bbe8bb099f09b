// A whole conversion in this process with the graphical driver on a virtual display: the
// progress window of the import is a real window, shown while the cells are read, its bar moving
// with the import and at its end when the last cell is read, and gone afterwards.
#include <gtest/gtest.h>

#include <QProgressBar>

#include <filesystem>

#include "app/convert_run.h"
#include "companion/tests/isolation.h"
#include "host/model/builder.h"
#include "platform/mfc/afxwin.h"
#include "platform/mfc/qt/tests/qt_test_support.h"

namespace {

namespace fs = std::filesystem;

// Passes everything to the graphical driver and looks at the progress window as it moves.
class CWatchingDriver : public IUiDriver {
 public:
  int ShowMessageBox(HWND o, const CString& t, const CString& c, UINT type) override {
    ++boxes;
    return qttest::Driver().ShowMessageBox(o, t, c, type);
  }
  INT_PTR RunModal(CDialog& d) override { return qttest::Driver().RunModal(d); }
  bool ChooseFile(FileChooserRequest& r) override { return qttest::Driver().ChooseFile(r); }
  bool ChooseFolder(FolderChooserRequest& r) override { return qttest::Driver().ChooseFolder(r); }
  void OnWindowShown(CWnd& w) override {
    qttest::Driver().OnWindowShown(w);
    if (qtui::DialogWindow* window = qttest::Driver().WindowOf(w)) {
      shown = shown || window->isVisible();
      progressWindow = &w;  // only compared, never used: the import deletes it
    }
  }
  void OnWindowClosed(CWnd& w) override { qttest::Driver().OnWindowClosed(w); }
  void OnTextChanged(CWnd& c) override { qttest::Driver().OnTextChanged(c); }
  void OnProgress(CProgressCtrl& bar) override {
    qttest::Driver().OnProgress(bar);
    qtui::DialogWindow* window = qttest::Driver().WindowOf(*bar.GetTopLevelParent());
    if (!window) return;
    visibleWhileMoving = visibleWhileMoving && window->isVisible();
    if (auto* widget = window->findChild<QProgressBar*>()) {
      if (values.empty() || values.back() != widget->value()) values.push_back(widget->value());
      maximum = widget->maximum();
    }
  }

  int boxes = 0;
  bool shown = false;
  bool visibleWhileMoving = true;
  CWnd* progressWindow = nullptr;
  std::vector<int> values;  // what the real bar showed, each change once
  int maximum = 0;
};

TEST(ConvertGui, TheProgressWindowShowsAndMovesDuringTheImport) {
  QT_TEST_NEEDS_DISPLAY();
  qg::model::WorkbookBuilder b(u"Rows.xlsx");
  auto sheet = b.Sheet(u"Data");
  for (int row = 1; row <= 300; ++row) sheet.Value("A" + std::to_string(row), static_cast<double>(row));
  const fs::path dir = qg::test::IsolatedEnvironment::Root() / "out" / "convert_gui";
  fs::create_directories(dir);
  CWatchingDriver ui;
  CUiDriverGuard installed(ui);
  qg_app::ConvertRequest request;
  request.dxfPath = (dir / "rows.dxf").string();
  const qg_app::ConvertOutcome out = qg_app::RunConvert(b.Build(), request);
  ASSERT_EQ(out.exitCode, 0) << out.error;
  EXPECT_EQ(ui.boxes, 0);
  EXPECT_TRUE(ui.shown);
  EXPECT_TRUE(ui.visibleWhileMoving);
  ASSERT_GE(ui.values.size(), 3u);  // it moved more than once
  EXPECT_TRUE(std::is_sorted(ui.values.begin(), ui.values.end()));
  EXPECT_EQ(ui.values.back(), ui.maximum);  // every cell read
  EXPECT_NE(ui.progressWindow, nullptr);
  // Closed with the import.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(dynamic_cast<qtui::DialogWindow*>(w) && w->isVisible());
}

}  // namespace
