// The options sheet as the Options command runs it, with the graphical driver on a virtual
// display: a person changes one value on each page with real clicks and keys, presses Apply and
// then OK, and the values are in the registry, read back here through the registry API; and
// every control of the sheet lies inside its window, none over another.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QTest>

#include "companion/tests/isolation.h"
#include "options/options_sheet.h"
#include "options/registry.h"
#include "platform/mfc/afxwin.h"
#include "platform/mfc/qt/tests/qt_test_support.h"
#include "platform/win/registry.h"
#include "res/res.h"
#include "res/resource.h"

namespace {

// A value of HKCU\Software\Tarvo\Quillgrid as text (REG_SZ) or number (REG_DWORD); "" when absent.
std::string Stored(const char16_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tarvo\\Quillgrid", 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  BYTE data[1024] = {};
  DWORD type = 0, size = sizeof data - 2;
  const LSTATUS rc = RegQueryValueExW(key, name, nullptr, &type, data, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return "";
  if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(data));
  return CString(reinterpret_cast<const char16_t*>(data)).ToUtf8();
}

class OptionsGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QT_TEST_NEEDS_DISPLAY();
    mfc::SetUiLanguageOverride(LANGID_ENGLISH_US);
    CRegistry::SetRegistryKey(HKEY_CURRENT_USER, kCompanyKey);  // as the Options command does
  }
  void TearDown() override { mfc::SetUiLanguageOverride(0); }

  static qtui::DialogWindow* Sheet() { return dynamic_cast<qtui::DialogWindow*>(qttest::ModalWindow()); }
  static void ClickTab(qtui::DialogWindow* window, int tab) {
    QTabBar* bar = qtui::TabBarOf(window->ControlWidget(AFX_IDC_TAB_CONTROL));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
  }
  static void Type(QWidget* edit, const char* text) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
  }
  template <class W>
  static W* Control(qtui::DialogWindow* window, int id) {
    auto* sheet = static_cast<CPropertySheet*>(&window->Dialog());
    return qobject_cast<W*>(window->ControlWidget(id, sheet->GetActivePage()));
  }

  CModuleStateGuard m_module{QuillgridResources()};
  CUiDriverGuard m_installed{qttest::Driver()};
};

TEST_F(OptionsGuiTest, ValuesChangedOnEachPageReachTheRegistryOnApplyAndOk) {
  ASSERT_EQ(Stored(u"RotationDegree"), "");
  std::map<std::string, std::string> afterApply;
  qttest::WhenModal([&] {
    qtui::DialogWindow* window = Sheet();
    ASSERT_NE(window, nullptr);
    auto* sheet = dynamic_cast<COptionsSheet*>(&window->Dialog());
    ASSERT_NE(sheet, nullptr);
    ClickTab(window, 0);  // Layer & Color: the border layer's name, typed
    auto* layer = Control<QComboBox>(window, IDC_BORDER_LAYER);
    ASSERT_TRUE(layer && layer->lineEdit());
    Type(layer->lineEdit(), "BORDERS");
    ClickTab(window, 1);  // Scale: the cell scale's drawing units
    ASSERT_EQ(sheet->GetActiveIndex(), 1);
    auto* units = Control<QLineEdit>(window, IDC_CELL_DRAWING_UNITS);
    ASSERT_TRUE(units && units->isEnabled());
    Type(units, "2.5");
    ClickTab(window, 2);  // Object & Font Map: White Shading joins the objects imported
    ASSERT_EQ(sheet->GetActiveIndex(), 2);
    auto* whiteShading = Control<QCheckBox>(window, IDC_IMPORT_WHITE_SHADING);
    ASSERT_NE(whiteShading, nullptr);
    ASSERT_FALSE(whiteShading->isChecked());
    QTest::mouseClick(whiteShading, Qt::LeftButton, {}, QPoint(4, whiteShading->height() / 2));
    ClickTab(window, 3);  // Other: the rotation
    ASSERT_EQ(sheet->GetActiveIndex(), 3);
    auto* rotation = Control<QLineEdit>(window, IDC_ROTATION);
    ASSERT_NE(rotation, nullptr);
    Type(rotation, "30");

    auto* apply = qobject_cast<QPushButton*>(window->ControlWidget(ID_APPLY_NOW));
    ASSERT_TRUE(apply && apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_FALSE(apply->isEnabled());  // applied: nothing changed since
    for (const char16_t* name : {u"BorderLayer", u"CellDrawingUnits", u"ImportObj", u"RotationDegree"})
      afterApply[CString(name).ToUtf8()] = Stored(name);

    Type(rotation, "45");
    QTest::mouseClick(qobject_cast<QPushButton*>(window->ControlWidget(IDOK)), Qt::LeftButton);
  });
  const std::string importObjBefore = Stored(u"ImportObj");
  EXPECT_EQ(RunOptionsSheet(0), IDOK);
  EXPECT_EQ(afterApply["BorderLayer"], "BORDERS");
  EXPECT_EQ(afterApply["CellDrawingUnits"], "2.5");
  EXPECT_EQ(afterApply["RotationDegree"], "30");
  ASSERT_FALSE(afterApply["ImportObj"].empty());
  EXPECT_NE(afterApply["ImportObj"], importObjBefore);
  EXPECT_EQ(Stored(u"RotationDegree"), "45");  // OK applied the last change
  EXPECT_EQ(Stored(u"BorderLayer"), "BORDERS");
}

TEST_F(OptionsGuiTest, EveryControlOfTheSheetIsInsideItAndApartFromTheOthers) {
  for (LANGID language : {LANGID_ENGLISH_US, LANGID_JAPANESE}) {
    SCOPED_TRACE(language == LANGID_JAPANESE ? "Japanese" : "English");
    mfc::SetUiLanguageOverride(language);
    qttest::WhenModal([&] {
      qtui::DialogWindow* window = Sheet();
      ASSERT_NE(window, nullptr);
      const CDialog& sheet = window->Dialog();
      const auto& kids = sheet.GetChildren();
      std::vector<std::pair<int, QRect>> shown;
      for (std::size_t i = 0; i < kids.size(); ++i) {
        QWidget* w = window->ControlWidgetAt(i);
        ASSERT_NE(w, nullptr);
        if (!w->isVisible()) continue;
        EXPECT_TRUE(window->rect().contains(w->geometry())) << "control " << kids[i]->GetDlgCtrlID() << " leaves the sheet";
        // The pages lie on the tab control; everything else stands apart, its caption whole.
        if (kids[i]->GetDlgCtrlID() == AFX_IDC_TAB_CONTROL || dynamic_cast<CPropertyPage*>(kids[i])) continue;
        for (const auto& [id, r] : shown)
          EXPECT_FALSE(r.intersects(w->geometry())) << "controls " << id << " and " << kids[i]->GetDlgCtrlID() << " overlap";
        if (auto* b = qobject_cast<QPushButton*>(w)) {
          QString text = b->text();
          text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
          EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(text), b->width()) << "caption of " << kids[i]->GetDlgCtrlID() << " cut";
        }
        shown.emplace_back(kids[i]->GetDlgCtrlID(), w->geometry());
      }
      EXPECT_GE(shown.size(), 5u);  // OK, Cancel, Apply, Help, Template
      QTest::keyClick(window, Qt::Key_Escape);
    });
    EXPECT_EQ(RunOptionsSheet(0), IDCANCEL);
  }
}

}  // namespace

