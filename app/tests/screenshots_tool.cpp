// qg_screenshots FOLDER: pictures of the add-in's windows as the graphical driver shows them, in
// English and Japanese, for the documentation (scripts/screenshots.sh runs it): the options
// sheet's pages, the ProjectWise dialog and the progress window. It starts its own virtual
// display, opens each window through the add-in's own dialog classes, and saves what the window
// shows (its client area: there is no window manager to draw a frame) as PNG.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>

#include "import/progress_dialog.h"
#include "import/projectwise_dialog.h"
#include "options/options_sheet.h"
#include "platform/mfc/afxwin.h"
#include "platform/mfc/qt/qt_driver.h"
#include "platform/mfc/qt/tests/virtual_display.h"
#include "res/res.h"
#include "res/resource.h"

namespace {

QString g_folder;
int g_failures = 0;

void Save(QWidget* window, const std::string& name) {
  QApplication::processEvents();
  const QString path = QDir(g_folder).filePath(QString::fromStdString(name) + QStringLiteral(".png"));
  if (!window->grab().save(path)) {
    std::fprintf(stderr, "qg_screenshots: cannot write %s\n", path.toUtf8().constData());
    ++g_failures;
    return;
  }
  std::printf("%s\n", path.toUtf8().constData());
}

const char* Suffix(LANGID language) { return language == LANGID_JAPANESE ? "ja" : "en"; }

// The progress window part of the way through a table.
void ProgressWindow(qtui::CQtUiDriver& driver, LANGID language) {
  CProgressDialog dialog;
  if (!dialog.Create()) {
    ++g_failures;
    return;
  }
  dialog.ShowWindow(SW_SHOW);
  CString text;
  text.LoadString(IDS_READING_EXCEL_DATA);
  dialog.SetText(text);
  dialog.SetTotal(960);
  for (int i = 0; i < 420; ++i) dialog.StepIt();
  if (qtui::DialogWindow* w = driver.WindowOf(dialog)) {
    w->Sync();
    Save(w, std::string("progress-") + Suffix(language));
  } else {
    ++g_failures;
  }
}

// Runs every modal window through the graphical driver and, once it is up, photographs it: each
// page of a property sheet in turn (chosen by a click on its tab), then closes it with Esc.
class CPhotographingDriver : public qtui::CQtUiDriver {
 public:
  std::string prefix;  // "options-en", ...

  INT_PTR RunModal(CDialog& dialog) override {
    QTimer::singleShot(0, qApp, [this, &dialog] {
      qtui::DialogWindow* window = WindowOf(dialog);
      if (!window) {
        ++g_failures;
        return;
      }
      window->activateWindow();
      if (auto* sheet = dynamic_cast<CPropertySheet*>(&dialog)) {
        QTabBar* bar = qtui::TabBarOf(window->ControlWidget(AFX_IDC_TAB_CONTROL));
        for (int page = 0; page < sheet->GetPageCount(); ++page) {
          QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
          if (sheet->GetActiveIndex() != page) ++g_failures;
          Save(window, prefix + "-" + std::to_string(page + 1));
        }
      } else {
        Save(window, prefix);
      }
      QTest::keyClick(window, Qt::Key_Escape);
    });
    return qtui::CQtUiDriver::RunModal(dialog);
  }
};

// The ProjectWise dialog for a workbook whose server copy is checked out.
void ProjectWiseDialog(CPhotographingDriver& driver, LANGID language) {
  driver.prefix = std::string("projectwise-") + Suffix(language);
  CQuillgridPWConfirmDialog dialog;
  dialog.m_strDocument = u"Document: Budget 2027.xlsx";
  dialog.DoModal();
}

// The options sheet as the Options command opens it, every page.
void OptionsSheet(CPhotographingDriver& driver, LANGID language) {
  driver.prefix = std::string("options-") + Suffix(language);
  RunOptionsSheet(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qg_screenshots FOLDER\n");
    return 2;
  }
  g_folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(g_folder);
  const qttest::DisplayStart display = qttest::StartVirtualDisplay();
  if (display.status != qttest::DisplayStart::kRunning) {
    std::fprintf(stderr, "qg_screenshots: %s\n", display.why.c_str());
    return 1;
  }
  if (!qtui::EnsureApplication()) {
    std::fprintf(stderr, "qg_screenshots: Qt cannot open the virtual display\n");
    return 1;
  }
  {
    CPhotographingDriver driver;
    CUiDriverGuard installed(driver);
    CModuleStateGuard module(QuillgridResources());
    for (LANGID language : {LANGID_ENGLISH_US, LANGID_JAPANESE}) {
      mfc::SetUiLanguageOverride(language);
      OptionsSheet(driver, language);
      ProjectWiseDialog(driver, language);
      ProgressWindow(driver, language);
    }
    mfc::SetUiLanguageOverride(0);
  }
  qttest::StopVirtualDisplay();
  return g_failures ? 1 : 0;
}
