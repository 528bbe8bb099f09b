// The graphical driver with real widgets and Qt's synthetic events: notifications reach the
// dialog code through its message map and what the code changes shows at once; message boxes
// answer with the button pressed; the modeless window follows its dialog; the file chooser
// returns what is typed in it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/qt/tests/qt_test_support.h"
#include "platform/mfc/tests/res/resource.h"

HINSTANCE MfcTestResources();

namespace {

// The framework's test dialog: a label, an edit, a check box, a combo box, a progress bar, OK
// and Cancel. Its handlers record what came and change other controls, as the pages do.
class CTestDialog : public CDialog {
 public:
  CTestDialog() : CDialog(IDD_TEST_DIALOG) {}
  std::vector<std::string> calls;
  CString name;

  // Runs in both directions: name fills the edit when the dialog starts, and OK copies the edit
  // back, which is what the check of dialog.name after DoModal rests on.
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_NAME, name); }

 protected:
  // Records the text first, then changes the label through the model: "ab" gives "EN_CHANGE ab"
  // and "2 letters", which the test reads back from the QLabel.
  void OnNameChange() {
    calls.push_back("EN_CHANGE " + GetDlgItem(IDC_NAME)->GetWindowText().ToUtf8());
    CString label;
    label.Format(u"%d letters", GetDlgItem(IDC_NAME)->GetWindowTextLength());
    SetDlgItemText(IDC_LABEL, label);
  }
  void OnNameKillFocus() { calls.push_back("EN_KILLFOCUS"); }
  // The model has already toggled the box when this runs, so a first click records "BN_CLICKED 1"
  // (BST_CHECKED is 1), disables the edit and renames the window; a second click would undo both.
  void OnEnable() {
    const UINT checked = IsDlgButtonChecked(IDC_ENABLE);
    calls.push_back("BN_CLICKED " + std::to_string(checked));
    GetDlgItem(IDC_NAME)->EnableWindow(!checked);
    SetWindowText(checked ? u"Locked" : u"Test Dialog");
  }
  // The selection is zero-based, so "Second" is 1 and moves the bar to 50.
  void OnKind() {
    auto* kind = static_cast<CComboBox*>(GetDlgItem(IDC_KIND));
    calls.push_back("CBN_SELCHANGE " + std::to_string(kind->GetCurSel()));
    static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS))->SetPos(kind->GetCurSel() * 50);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
  ON_EN_CHANGE(IDC_NAME, OnNameChange)
  ON_EN_KILLFOCUS(IDC_NAME, OnNameKillFocus)
  ON_BN_CLICKED(IDC_ENABLE, OnEnable)
  ON_CBN_SELCHANGE(IDC_KIND, OnKind)
END_MESSAGE_MAP()

// The framework's dialog of the other kinds: a list whose choice names the layer, notes, a count
// and a radio group.
class CListsDialog : public CDialog {
 public:
  CListsDialog() : CDialog(IDD_TEST_LISTS) {}
  std::vector<std::string> calls;

 protected:
  // Relies on there being a selection, which holds because the notification comes from choosing an
  // item. The text set in the combo box here is a change made by code and brings no CBN_EDITCHANGE
  // of its own; the list of calls expected in the last test depends on that.
  void OnList() {
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST));
    CString item;
    list->GetText(list->GetCurSel(), item);
    calls.push_back("LBN_SELCHANGE " + item.ToUtf8());
    SetDlgItemText(IDC_LAYER, item);
  }
  void OnLayer() { calls.push_back("CBN_EDITCHANGE " + GetDlgItem(IDC_LAYER)->GetWindowText().ToUtf8()); }
  // One handler serves both radio buttons; the range macro passes the id that tells them apart.
  void OnSide(UINT id) { calls.push_back(id == IDC_SIDE_LEFT ? "left" : "right"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CListsDialog, CDialog)
  ON_LBN_SELCHANGE(IDC_LIST, OnList)
  ON_CBN_EDITCHANGE(IDC_LAYER, OnLayer)
  ON_COMMAND_RANGE(IDC_SIDE_LEFT, IDC_SIDE_RIGHT, OnSide)
END_MESSAGE_MAP()

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // When it skips, the macro returns from SetUp, and neither the next line nor the test body
    // runs. TearDown still does, which is harmless as it only resets the override.
    QT_TEST_NEEDS_DISPLAY();
    mfc::SetUiLanguageOverride(LANGID_ENGLISH_US);
  }
  void TearDown() override { mfc::SetUiLanguageOverride(0); }
  // A member rather than a local of SetUp, so that the test resources stay current through the
  // whole test body, where the dialogs load their templates.
  CModuleStateGuard m_module{MfcTestResources()};
};

// The lambda is queued before DoModal and runs inside the event loop of RunModal, while DoModal is
// still on the stack; that is why it may hold the dialog by reference. A failed ASSERT leaves only
// the lambda, not the test, so the checks after DoModal are reached only once the dialog has
// ended.
TEST_F(DriverTest, PersonsActionsReachTheDialogCodeAndItsChangesShowAtOnce) {
  CUiDriverGuard installed(qttest::Driver());
  CTestDialog dialog;
  qttest::WhenModal([&] {
    qtui::DialogWindow* window = qttest::Driver().WindowOf(dialog);
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    // Focus moves between widgets only in an active window; without this wait setFocus might bring
    // no focus events and EN_KILLFOCUS would be missing from the calls.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* edit = qobject_cast<QLineEdit*>(window->ControlWidget(IDC_NAME));
    auto* label = qobject_cast<QLabel*>(window->ControlWidget(IDC_LABEL));
    auto* check = qobject_cast<QCheckBox*>(window->ControlWidget(IDC_ENABLE));
    auto* kind = qobject_cast<QComboBox*>(window->ControlWidget(IDC_KIND));
    auto* bar = qobject_cast<QProgressBar*>(window->ControlWidget(IDC_PROGRESS));
    // qobject_cast gives null for a widget of another class, so this also checks that each control
    // became the right kind of widget.
    ASSERT_TRUE(edit && label && check && kind && bar);
    EXPECT_EQ(kind->count(), 3);  // the template's ITEMS

    edit->setFocus();
    QTest::keyClicks(edit, "ab");
    // Each letter is a change of its own, hence the two records "EN_CHANGE a" and "EN_CHANGE ab"
    // at the end.
    EXPECT_EQ(dialog.GetDlgItem(IDC_NAME)->GetWindowText(), u"ab");
    EXPECT_EQ(label->text(), QStringLiteral("2 letters"));

    // Leaving the edit for the combo box.
    kind->setFocus();
    // Lets anything queued by the focus change arrive before the record is read.
    QApplication::processEvents();
    EXPECT_EQ(dialog.calls.back(), "EN_KILLFOCUS");
    QTest::keyClick(kind, Qt::Key_Down);  // from no selection to "First"
    QTest::keyClick(kind, Qt::Key_Down);  // "Second"
    EXPECT_EQ(static_cast<CComboBox*>(dialog.GetDlgItem(IDC_KIND))->GetCurSel(), 1);
    // Shown by the handler, not by the key itself: OnKind set the model's position to 1 * 50, and
    // the driver brought the widget into line.
    EXPECT_EQ(bar->value(), 50);

    // A click on the check box's box: the model checks it, the handler locks the edit.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_ENABLE), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(check->isChecked());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Locked"));

    QTest::keyClick(window, Qt::Key_Return);  // the default button: OK
  });
  // Blocks until the Return key in the lambda ends the dialog.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // The edit was disabled by then; its text is exchanged all the same.
  EXPECT_EQ(dialog.name, u"ab");
  // The order matters as much as the content. The label, the bar and the title were changed by
  // handlers and add no entries, so a longer list would mean that changes made by code are
  // reported as the user's.
  EXPECT_EQ(dialog.calls, (std::vector<std::string>{"EN_CHANGE a", "EN_CHANGE ab", "EN_KILLFOCUS", "CBN_SELCHANGE 0",
                                                    "CBN_SELCHANGE 1", "BN_CLICKED 1"}));
}

// With no default button to press, Enter still counts as IDOK, as in the Win32 dialog manager.
// Nothing else ends this dialog, so the return of DoModal shows that the key arrived.
TEST_F(DriverTest, EnterInADialogWithoutButtonsIsOk) {
  CUiDriverGuard installed(qttest::Driver());
  CDialog dialog(IDD_LINK_TEST);
  qttest::WhenModal([&] { QTest::keyClick(qttest::Driver().WindowOf(dialog), Qt::Key_Return); });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

// QWidget::close sends the same close event as the box in the title bar. CTestDialog has no
// handler for it, so IDCANCEL comes from the behaviour of the base class.
TEST_F(DriverTest, TheCloseBoxIsWmCloseAndEndsTheDialogWithCancel) {
  CUiDriverGuard installed(qttest::Driver());
  CTestDialog dialog;
  qttest::WhenModal([&] { qttest::Driver().WindowOf(dialog)->close(); });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// One row of the table below: the type passed in, how the box must look, what the user does, and
// the id that must come back. The rows that press a key leave clicked at 0, as it is read for
// Click only.
struct BoxCase {
  const char* what;
  UINT type;
  std::vector<int> buttons;  // left to right
  int defaultButton;
  QMessageBox::Icon icon;
  enum { Click, Enter, Escape } action;
  int clicked;  // for Click
  int result;
};

TEST_F(DriverTest, MessageBoxesAnswerWithTheButtonPressed) {
  const BoxCase cases[] = {
      {"Yes/No, No clicked", MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES, QMessageBox::Question, BoxCase::Click, IDNO, IDNO},
      {"OK/Cancel, Enter on the second default", MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, QMessageBox::NoIcon,
       BoxCase::Enter, 0, IDCANCEL},
      {"Yes/No/Cancel, Esc", MB_YESNOCANCEL | MB_ICONWARNING, {IDYES, IDNO, IDCANCEL}, IDYES, QMessageBox::Warning,
       BoxCase::Escape, 0, IDCANCEL},
      {"Abort/Retry/Ignore, Retry clicked", MB_ABORTRETRYIGNORE | MB_ICONERROR, {IDABORT, IDRETRY, IDIGNORE}, IDABORT,
       QMessageBox::Critical, BoxCase::Click, IDRETRY, IDRETRY},
      {"OK alone, Esc", MB_OK | MB_ICONINFORMATION, {IDOK}, IDOK, QMessageBox::Information, BoxCase::Escape, 0, IDOK},
  };
  CUiDriverGuard installed(qttest::Driver());
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    // What the box showed is copied out by the lambda and compared after the call has returned.
    // The variables are new for each case, so nothing carries over from the box before.
    std::vector<int> shown;
    // 0 is the id of no button, so a box without a default button fails the comparison below.
    int shownDefault = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    qttest::WhenModal([&] {
      auto* box = qobject_cast<QMessageBox*>(qttest::ModalWindow());
      ASSERT_NE(box, nullptr);
      text = box->text();
      icon = box->icon();
      // findChildren returns the buttons in the order of the object tree, not of the screen.
      // Sorting by global x gives the order a person sees and does not depend on which parent each
      // button has.
      auto buttons = box->findChildren<QPushButton*>();
      std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
      // Each button carries its result id in the dynamic property "result", which keeps the test
      // free of the labels' language.
      for (QPushButton* b : buttons) shown.push_back(b->property("result").toInt());
      if (box->defaultButton()) shownDefault = box->defaultButton()->property("result").toInt();
      // Each branch has to close the box, since MessageBoxW returns only then. In the second case
      // Enter presses the default, which MB_DEFBUTTON2 moved to Cancel, and gives IDCANCEL.
      switch (c.action) {
        case BoxCase::Click:
          for (QPushButton* b : buttons)
            if (b->property("result").toInt() == c.clicked) QTest::mouseClick(b, Qt::LeftButton);
          break;
        case BoxCase::Enter: QTest::keyClick(box, Qt::Key_Return); break;
        case BoxCase::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
      }
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"Replace the drawing?", u"Quillgrid", c.type), c.result);
    EXPECT_EQ(text, QStringLiteral("Replace the drawing?"));
    EXPECT_EQ(shown, c.buttons);
    EXPECT_EQ(shownDefault, c.defaultButton);
    EXPECT_EQ(icon, c.icon);
  }
}

// No event loop runs in this test: the driver handles events itself within each notification, so
// the widgets can be checked straight after every call on the dialog.
TEST_F(DriverTest, ModelessWindowFollowsItsDialog) {
  CUiDriverGuard installed(qttest::Driver());
  CDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_TEST_DIALOG));
  EXPECT_EQ(qttest::Driver().WindowOf(dialog), nullptr);  // not shown yet
  // This reaches OnWindowShown, which builds the window and enters it in the map; Create alone did
  // not.
  dialog.ShowWindow(SW_SHOW);
  qtui::DialogWindow* window = qttest::Driver().WindowOf(dialog);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  auto* bar = qobject_cast<QProgressBar*>(window->ControlWidget(IDC_PROGRESS));
  ASSERT_NE(bar, nullptr);
  auto* progress = static_cast<CProgressCtrl*>(dialog.GetDlgItem(IDC_PROGRESS));
  // Both calls show at once, however soon they follow the last handling of events: the first
  // changes the range, and the second moves the bar to 100 * 100 / 200 = 50 percent.
  progress->SetRange32(0, 200);
  progress->SetPos(100);
  EXPECT_EQ(bar->maximum(), 200);
  EXPECT_EQ(bar->value(), 100);
  for (int i = 0; i < 50; ++i) progress->StepIt();  // step 10: 600 past the end starts over
  // A step of 10 in a range of 200 is 5 percent, so OnProgress counts it as a move and syncs the
  // bar without waiting for the 40 ms to pass.
  EXPECT_EQ(bar->value(), progress->GetPos());
  dialog.SetDlgItemText(IDC_LABEL, u"Table Size: 3 rows X 4 columns");
  EXPECT_EQ(qobject_cast<QLabel*>(window->ControlWidget(IDC_LABEL))->text(), QStringLiteral("Table Size: 3 rows X 4 columns"));
  // Drops the map entry and leaves the widget to be deleted later; window and bar must not be used
  // after this line.
  dialog.DestroyWindow();
  EXPECT_EQ(qttest::Driver().WindowOf(dialog), nullptr);
}

// The name is typed without an extension, so the .opt of the result can only come from defaultExt.
// The filter string holds pairs of label and pattern separated by bars, and just the labels reach
// the chooser.
TEST_F(DriverTest, SaveChooserReturnsTheTypedNameWithItsDefaultExtension) {
  CUiDriverGuard installed(qttest::Driver());
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  FileChooserRequest request;
  request.save = true;
  request.title = u"Save Options";
  request.defaultExt = u"opt";
  request.filter = u"Quillgrid Options Files (*.opt)|*.opt|All Files (*.*)|*.*||";
  request.initialFolder = qtui::FromQString(folder.path());
  QStringList filters;
  qttest::WhenModal([&] {
    auto* chooser = qobject_cast<QFileDialog*>(qttest::ModalWindow());
    ASSERT_NE(chooser, nullptr);
    filters = chooser->nameFilters();
    // "fileNameEdit" is the object name inside Qt's own file dialog; a native dialog of the
    // desktop would have no such child to type into.
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->clear();
    QTest::keyClicks(name, "layers");
    QTest::keyClick(name, Qt::Key_Return);
  });
  // Goes through the global driver, which the guard at the top set to the one under test.
  ASSERT_TRUE(AfxGetUiDriver().ChooseFile(request));
  EXPECT_EQ(request.path.ToUtf8(), QDir(folder.path()).filePath(QStringLiteral("layers.opt")).toStdString());
  // "*.*" has become "*", since as a glob it would leave out names without a dot.
  EXPECT_EQ(filters, (QStringList{QStringLiteral("Quillgrid Options Files (*.opt)"), QStringLiteral("All Files (*)")}));
}

TEST_F(DriverTest, FolderChooserReturnsTheFolderChosen) {
  CUiDriverGuard installed(qttest::Driver());
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The folder has to exist before the chooser opens, as the test picks it by typing its name
  // relative to initialFolder.
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Pictures")));
  FolderChooserRequest request;
  request.title = u"Pictures Folder";
  request.initialFolder = qtui::FromQString(folder.path());
  QString title;
  qttest::WhenModal([&] {
    auto* chooser = qobject_cast<QFileDialog*>(qttest::ModalWindow());
    ASSERT_NE(chooser, nullptr);
    title = chooser->windowTitle();
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->clear();
    QTest::keyClicks(name, "Pictures");
    QTest::keyClick(name, Qt::Key_Return);
  });
  ASSERT_TRUE(AfxGetUiDriver().ChooseFolder(request));
  EXPECT_EQ(request.path.ToUtf8(), QDir(folder.path()).filePath(QStringLiteral("Pictures")).toStdString());
  EXPECT_EQ(title, QStringLiteral("Pictures Folder"));
}

// Goes through the remaining kinds of control in one dialog. The handlers' records are compared
// once at the end, so each action below has to add exactly its own entries and no others.
TEST_F(DriverTest, ListsEditsAndRadioGroupsWorkThroughTheModel) {
  CUiDriverGuard installed(qttest::Driver());
  CListsDialog dialog;
  qttest::WhenModal([&] {
    qtui::DialogWindow* window = qttest::Driver().WindowOf(dialog);
    ASSERT_NE(window, nullptr);
    auto* list = qobject_cast<QListWidget*>(window->ControlWidget(IDC_LIST));
    auto* notes = qobject_cast<QPlainTextEdit*>(window->ControlWidget(IDC_NOTES));
    auto* number = qobject_cast<QLineEdit*>(window->ControlWidget(IDC_NUMBER));
    auto* left = qobject_cast<QRadioButton*>(window->ControlWidget(IDC_SIDE_LEFT));
    auto* right = qobject_cast<QRadioButton*>(window->ControlWidget(IDC_SIDE_RIGHT));
    auto* layer = qobject_cast<QComboBox*>(window->ControlWidget(IDC_LAYER));
    // lineEdit() is null for a combo box that is not editable, so the last term checks the style
    // of the layer box too.
    ASSERT_TRUE(list && notes && number && left && right && layer && layer->lineEdit());
    ASSERT_EQ(list->count(), 3);

    // A click on "Text": the model's selection, LBN_SELCHANGE, and the handler's text in the combo.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    // Rows count from zero: item 1 is the second of the three.
    EXPECT_EQ(static_cast<CListBox*>(dialog.GetDlgItem(IDC_LIST))->GetCurSel(), 1);
    EXPECT_EQ(layer->currentText(), QStringLiteral("Text"));

    // Two lines of notes keep the edit's CR LF; the count takes digits only.
    notes->setFocus();
    QTest::keyClicks(notes, "a");
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, "b");
    EXPECT_EQ(dialog.GetDlgItem(IDC_NOTES)->GetWindowText(), u"a\r\nb");
    number->setFocus();
    QTest::keyClicks(number, "12x3");
    // The x is refused while typing and the 3 after it still goes in.
    EXPECT_EQ(dialog.GetDlgItem(IDC_NUMBER)->GetWindowText(), u"123");

    // The radio group is the model's: Right checks itself and clears Left, then the other way.
    QTest::mouseClick(right, Qt::LeftButton, {}, QPoint(4, right->height() / 2));
    EXPECT_EQ(dialog.GetCheckedRadioButton(IDC_SIDE_LEFT, IDC_SIDE_RIGHT), IDC_SIDE_RIGHT);
    EXPECT_TRUE(right->isChecked());
    EXPECT_FALSE(left->isChecked());
    QTest::mouseClick(right, Qt::LeftButton, {}, QPoint(4, right->height() / 2));  // stays checked
    // The second click changes nothing but still notifies, which is why "right" stands twice in
    // the expected calls.
    EXPECT_TRUE(right->isChecked());
    QTest::mouseClick(left, Qt::LeftButton, {}, QPoint(4, left->height() / 2));
    EXPECT_EQ(dialog.GetCheckedRadioButton(IDC_SIDE_LEFT, IDC_SIDE_RIGHT), IDC_SIDE_LEFT);
    EXPECT_FALSE(right->isChecked());

    layer->lineEdit()->setFocus();
    // With the whole text selected, the one key replaces "Text" and brings a single CBN_EDITCHANGE
    // with "W"; otherwise the letter would be added to the old text.
    layer->lineEdit()->selectAll();
    QTest::keyClicks(layer->lineEdit(), "W");
    QTest::keyClick(window, Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.calls, (std::vector<std::string>{"LBN_SELCHANGE Text", "right", "right", "left", "CBN_EDITCHANGE W"}));
}

}  // namespace
