// Property sheets and popup menus with the graphical driver: tabs choose pages through the
// sheet (a page that refuses to be left keeps its tab), page controls notify their page, Apply
// and OK run the pages' data exchange, and a popup menu answers with the command chosen.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/qt/tests/qt_test_support.h"
#include "platform/mfc/tests/res/resource.h"

HINSTANCE MfcTestResources();

namespace {

// A count and a ratio; applying refuses a count above 10 with a message.
class CNumbersPage : public CPropertyPage {
 public:
  CNumbersPage() : CPropertyPage(IDD_TEST_PAGE_ONE) {}
  int m_count = 3;
  double m_ratio = 0.5;
  int m_mode = 0;
  // DDX_Radio stores the zero-based index of the checked button in the group that starts at
  // IDC_MODE_A, not its id.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_COUNT, m_count);
    DDX_Text(pDX, IDC_RATIO, m_ratio);
    DDX_Radio(pDX, IDC_MODE_A, m_mode);
  }
  // The exchange has already filled m_count from the edit: a typed 12 is refused here, and FALSE
  // keeps the sheet open.
  BOOL OnApply() override {
    if (m_count > 10) {
      AfxMessageBox(u"Too many.", MB_OK);
      return FALSE;
    }
    return TRUE;
  }

 protected:
  // Marks the page as changed, which makes the sheet enable Apply.
  void OnChange() { SetModified(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNumbersPage, CPropertyPage)
  ON_EN_CHANGE(IDC_COUNT, OnChange)
END_MESSAGE_MAP()

class CColoursPage : public CPropertyPage {
 public:
  CColoursPage() : CPropertyPage(IDD_TEST_PAGE_TWO) {}
  CColourPickerCB m_colour;
  int m_flag = 0;
  COLORREF m_chosen = 0;
  // The picker is attached by DDX_Control, so the page must have been created before the member
  // can be used. The choice is read only on the way out; reading it on the way in would overwrite
  // m_chosen before the user has picked anything.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_COLOUR, m_colour);
    DDX_Check(pDX, IDC_FLAG, m_flag);
    if (pDX->m_bSaveAndValidate) m_chosen = m_colour.GetSelectedColour();
  }
};

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QT_TEST_NEEDS_DISPLAY();
    mfc::SetUiLanguageOverride(LANGID_ENGLISH_US);
    // A COLORREF has red in its lowest byte, so 0x00FFFF is red plus green: yellow. The list is
    // shared by all pickers, and TearDown therefore empties it.
    CColourPickerCB::SetDefaultColours({{u"Red", 0x0000FF}, {u"Yellow", 0x00FFFF}, {u"Green", 0x00FF00}});
    sheet.AddPage(&one);
    sheet.AddPage(&two);
  }
  void TearDown() override {
    mfc::SetUiLanguageOverride(0);
    CColourPickerCB::SetDefaultColours({});
  }
  // Answers the next message box with Enter once it is up, and keeps its text.
  void AnswerNextBox() {
    // Call this before the action that opens the box: that action does not return until the box is
    // answered, so a call after it would come too late.
    qttest::WhenModal([this] {
      auto* box = qobject_cast<QMessageBox*>(qttest::ModalWindow());
      ASSERT_NE(box, nullptr);
      boxTexts.push_back(box->text().toStdString());
      QTest::keyClick(box, Qt::Key_Return);
    });
  }
  void Type(QLineEdit* edit, const char* text) {
    edit->setFocus();
    // Typing then replaces the old value instead of adding to it: 3 becomes 12, not 312.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  void ClickTab(qtui::DialogWindow* window, int tab) {
    QTabBar* bar = qtui::TabBarOf(window->ControlWidget(AFX_IDC_TAB_CONTROL));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
  }

  // The order of these members matters: the module and the driver are set before the pages and the
  // sheet are built, and destruction in reverse takes away the sheet before the pages it points
  // to.
  CModuleStateGuard m_module{MfcTestResources()};
  CUiDriverGuard installed{qttest::Driver()};
  CNumbersPage one;
  CColoursPage two;
  CPropertySheet sheet{u"Options"};
  std::vector<std::string> boxTexts;
};

// Everything in the lambda happens inside the sheet's own loop, and the box opened by Apply runs
// another loop within that one.
TEST_F(SheetTest, TabsPagesApplyAndOkWorkThroughTheSheet) {
  qttest::WhenModal([&] {
    qtui::DialogWindow* window = qttest::Driver().WindowOf(sheet);
    ASSERT_NE(window, nullptr);
    QTabBar* bar = qtui::TabBarOf(window->ControlWidget(AFX_IDC_TAB_CONTROL));
    ASSERT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->tabText(0), QStringLiteral("Numbers && More"));  // Qt's mnemonic form: one '&'
    EXPECT_EQ(bar->tabText(1), QStringLiteral("Colours"));
    ASSERT_NE(window->PageWidget(one), nullptr);
    EXPECT_TRUE(window->PageWidget(one)->isVisible());
    EXPECT_EQ(window->PageWidget(two), nullptr);  // not created before its first activation
    auto* apply = qobject_cast<QPushButton*>(window->ControlWidget(ID_APPLY_NOW));
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->isEnabled());

    // A change on page one enables Apply; Apply with a count the page refuses keeps the sheet.
    auto* count = qobject_cast<QLineEdit*>(window->ControlWidget(IDC_COUNT, &one));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("3"));
    Type(count, "12");
    EXPECT_TRUE(apply->isEnabled());
    AnswerNextBox();
    // Returns only after the queued answer has closed the box, so its text can be checked on the
    // next line.
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(boxTexts, std::vector<std::string>{"Too many."});
    EXPECT_FALSE(sheet.IsEnded());

    // Then page two: the colour picker draws swatches of its colours.
    Type(count, "7");
    // Leaving page one runs its exchange, which accepts 7; page two is created by this first
    // activation.
    ClickTab(window, 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    ASSERT_NE(window->PageWidget(two), nullptr);
    EXPECT_TRUE(window->PageWidget(two)->isVisible());
    EXPECT_FALSE(window->PageWidget(one)->isVisible());
    auto* colour = qobject_cast<QComboBox*>(window->ControlWidget(IDC_COLOUR, &two));
    ASSERT_NE(colour, nullptr);
    ASSERT_EQ(colour->count(), 3);
    // The middle of the swatch is sampled, so that a border drawn around it does not matter.
    const QImage swatch = colour->itemIcon(1).pixmap(colour->iconSize()).toImage();
    ASSERT_FALSE(swatch.isNull());
    EXPECT_EQ(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), QColor(255, 255, 0));  // 0x00FFFF is yellow
    colour->setFocus();
    // One step down gives Yellow because the picker starts on its first colour, Red.
    QTest::keyClick(colour, Qt::Key_Down);  // Yellow
    auto* flag = qobject_cast<QCheckBox*>(window->ControlWidget(IDC_FLAG, &two));
    ASSERT_NE(flag, nullptr);
    QTest::mouseClick(flag, Qt::LeftButton, {}, QPoint(4, flag->height() / 2));

    QTest::mouseClick(qobject_cast<QPushButton*>(window->ControlWidget(IDOK)), Qt::LeftButton);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(one.m_count, 7);
  EXPECT_EQ(two.m_flag, 1);
  EXPECT_EQ(two.m_chosen, static_cast<COLORREF>(0x00FFFF));
}

// "x" cannot be exchanged into the int behind the count, so the sheet refuses to change pages. The
// sheet, the tab bar and the visible page must then still agree on page one.
TEST_F(SheetTest, APageThatRefusesToBeLeftKeepsItsTab) {
  qttest::WhenModal([&] {
    qtui::DialogWindow* window = qttest::Driver().WindowOf(sheet);
    ASSERT_NE(window, nullptr);
    Type(qobject_cast<QLineEdit*>(window->ControlWidget(IDC_COUNT, &one)), "x");
    AnswerNextBox();  // the framework's prompt for a number
    ClickTab(window, 1);
    EXPECT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    // QTabBar on its own moves to the tab that is pressed, so the widget is checked as well as the
    // sheet.
    EXPECT_EQ(qtui::TabBarOf(window->ControlWidget(AFX_IDC_TAB_CONTROL))->currentIndex(), 0);
    EXPECT_TRUE(window->PageWidget(one)->isVisible());
    // Cancel runs no exchange, so the "x" still in the edit brings no second prompt.
    QTest::keyClick(window, Qt::Key_Escape);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// The menu blocks in TrackPopupMenu until the lambda chooses. Down marks the first item and Return
// triggers it; TPM_RETURNCMD makes the call return that item's id.
TEST_F(SheetTest, PopupMenuAnswersWithTheChosenCommand) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDM_TEST_MENU));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  QStringList texts;
  // Starts as true, so the check at the end also fails when the Save item is missing.
  bool saveEnabled = true;
  qttest::WhenModal([&] {
    // A QMenu is a popup and not a modal window, so ModalWindow() would not find it.
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr);
    for (QAction* a : shown->actions()) {
      texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
      if (a->data().toUInt() == ID_FILE_SAVE) saveEnabled = a->isEnabled();
    }
    QTest::keyClick(shown, Qt::Key_Down);
    QTest::keyClick(shown, Qt::Key_Return);
  });
  EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr), static_cast<BOOL>(ID_FILE_LOAD));
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Load from file"), QStringLiteral("-"), QStringLiteral("Save to file")}));
  EXPECT_FALSE(saveEnabled);  // GRAYED
}

}  // namespace
