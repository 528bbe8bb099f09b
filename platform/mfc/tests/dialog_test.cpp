/*
 * Runs dialogs built from resource templates without a user: a test queues actions on the scripted
 * driver, and DoModal then plays them. CTestDialog logs its handlers in calls, while the driver
 * keeps its own record of dialogs, message boxes and problems; the tests compare both with what
 * the script should cause. Actions have to be queued before DoModal, because a script that runs
 * out cancels the dialog.
 */
#include <gtest/gtest.h>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/scripted_driver.h"
#include "platform/mfc/tests/res/resource.h"

HINSTANCE MfcTestResources();

namespace {

class CTestDialog : public CDialog {
 public:
  CTestDialog() : CDialog(IDD_TEST_DIALOG) {}

  CString m_name;
  int m_enable = BST_CHECKED;
  CProgressCtrl m_progress;
  CComboBox m_kind;
  // Set before DoModal, it makes OnInitDialog end the dialog with IDABORT.
  bool m_endInInit = false;
  // Handler names in the order they ran. The log is not cleared between runs of the same object.
  std::vector<std::string> calls;

  BOOL OnInitDialog() override {
    // The base class has to come first: its data exchange attaches m_progress to the template's
    // control, which SetRange32 then works on.
    CDialog::OnInitDialog();
    m_progress.SetRange32(0, 3);
    if (m_endInInit) EndDialog(IDABORT);
    return TRUE;
  }
  // Runs in both directions, as pDX says: from the members to the controls when the dialog starts,
  // and back when the base OnOK accepts it. Cancelling skips the way back.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_KIND, m_kind);
    DDX_Text(pDX, IDC_NAME, m_name);
    DDX_Check(pDX, IDC_ENABLE, m_enable);
  }
  void OnOK() override {
    calls.push_back("ok");
    // Looks at the control and not at m_name, which keeps its old value until the base OnOK
    // exchanges the data. Returning without calling the base leaves the dialog open.
    if (GetDlgItem(IDC_NAME)->GetWindowText().IsEmpty()) {
      AfxMessageBox(u"Enter a name.", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    CDialog::OnOK();
  }

 protected:
  void OnEnable() {
    calls.push_back("enable");
    // The auto check box has already toggled when this runs, so a click on the checked box
    // disables the name.
    GetDlgItem(IDC_NAME)->EnableWindow(IsDlgButtonChecked(IDC_ENABLE) == BST_CHECKED);
  }
  void OnKind() { calls.push_back("kind " + std::to_string(m_kind.GetCurSel())); }
  void OnNameChange() { calls.push_back("name"); }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
  ON_BN_CLICKED(IDC_ENABLE, OnEnable)
  ON_CBN_SELCHANGE(IDC_KIND, OnKind)
  ON_EN_CHANGE(IDC_NAME, OnNameChange)
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
 protected:
  // Fixes the language, so that captions and template choice do not depend on the machine's
  // settings.
  void SetUp() override { mfc::SetUiLanguageOverride(LANGID_ENGLISH_US); }
  void TearDown() override { mfc::SetUiLanguageOverride(0); }
  CModuleStateGuard m_module{MfcTestResources()};
  CScriptedUiDriver ui;
  // Declared after ui because it refers to it: members are destroyed in reverse order, so the
  // driver is uninstalled before it goes away.
  CUiDriverGuard m_installed{ui};
};

TEST_F(DialogTest, ControlsComeFromTheTemplate) {
  CTestDialog dlg;
  // These checks run inside the modal loop, as the controls exist only while the dialog is open.
  ui.Do([](CDialog& d) {
      EXPECT_EQ(d.GetWindowText(), u"Test Dialog");
      EXPECT_EQ(d.State().cx, 200);
      EXPECT_NE(d.GetStyle() & WS_CAPTION, 0u);
      ASSERT_EQ(d.GetChildren().size(), 7u);
      CWnd* label = d.GetDlgItem(IDC_LABEL);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->GetWindowText(), u"Name:");
      EXPECT_EQ(label->State().className, u"Static");
      EXPECT_EQ(label->State().x, 7);
      EXPECT_EQ(label->State().cy, 8);
      EXPECT_NE(dynamic_cast<CEdit*>(d.GetDlgItem(IDC_NAME)), nullptr);
      EXPECT_NE(dynamic_cast<CButton*>(d.GetDlgItem(IDOK)), nullptr);
      // The mask separates the button kind from the other style bits, which may vary.
      EXPECT_EQ(d.GetDlgItem(IDOK)->GetStyle() & BS_TYPEMASK, BS_DEFPUSHBUTTON);
      EXPECT_EQ(d.GetDlgItem(IDCANCEL)->GetWindowText(), u"Cancel");
      EXPECT_TRUE(d.GetDlgItem(IDC_NAME)->IsWindowVisible());
    })
      .PressCancel();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The member controls took over their template controls.
  EXPECT_EQ(ui.Progress().front().upper, 3);
  EXPECT_TRUE(ui.Problems().empty());
  EXPECT_FALSE(dlg.IsCreated());  // destroyed when the modal loop ended
  EXPECT_FALSE(dlg.m_kind.IsCreated());
}

TEST_F(DialogTest, ScriptedUserFillsTheDialogAndPressesOk) {
  CTestDialog dlg;
  dlg.m_name = u"initial";
  ui.Do([](CDialog& d) { EXPECT_EQ(d.GetDlgItem(IDC_NAME)->GetWindowText(), u"initial"); })  // UpdateData(FALSE)
      .Type(IDC_NAME, u"Sheet 1")
      .Click(IDC_ENABLE)  // an auto check box: checked -> unchecked, and the name is disabled
      .Select(IDC_KIND, 2)
      .PressOk();
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // The click disabled the name field, but its text is still read back on OK.
  EXPECT_EQ(dlg.m_name, u"Sheet 1");
  EXPECT_EQ(dlg.m_enable, BST_UNCHECKED);
  // There is one "name" entry, from Type: filling the field with "initial" at the start did not
  // reach OnNameChange.
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"name", "enable", "kind 2", "ok"}));
  ASSERT_EQ(ui.Dialogs().size(), 1u);
  EXPECT_EQ(ui.Dialogs()[0].caption, u"Test Dialog");
  EXPECT_EQ(ui.Dialogs()[0].templateName.id, static_cast<UINT>(IDD_TEST_DIALOG));
  EXPECT_EQ(ui.Dialogs()[0].result, IDOK);
  EXPECT_EQ(ui.WindowsShown(), (std::vector<CString>{u"Test Dialog"}));
  EXPECT_EQ(ui.WindowsClosed(), (std::vector<CString>{u"Test Dialog"}));
  EXPECT_TRUE(ui.Problems().empty());
  EXPECT_EQ(ui.PendingActions(), 0u);
}

TEST_F(DialogTest, ValidationMessageKeepsTheDialogOpen) {
  CTestDialog dlg;
  // The first OK meets an empty name and opens the message box, which takes the queued answer. The
  // dialog is still open for the typing, and the second OK ends it.
  ui.PressOk().Answer(IDOK).Type(IDC_NAME, u"x").PressOk();
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].text, u"Enter a name.");
  EXPECT_EQ(ui.MessageBoxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"ok", "name", "ok"}));
  EXPECT_TRUE(ui.Problems().empty());
}

TEST_F(DialogTest, DisabledControlsCannotBeUsed) {
  CTestDialog dlg;
  ui.Click(IDC_ENABLE).Type(IDC_NAME, u"typed while disabled").Click(4242).PressCancel();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The click disables the name field, so typing is refused, and 4242 is not in the template. Each
  // becomes a problem, and the script still goes on to Cancel.
  ASSERT_EQ(ui.Problems().size(), 2u);
  EXPECT_NE(ui.Problems()[0].find("is disabled"), std::string::npos);
  EXPECT_NE(ui.Problems()[1].find("has no control 4242"), std::string::npos);
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"enable"}));
}

TEST_F(DialogTest, ScriptThatRunsOutCancelsAndSaysSo) {
  CTestDialog dlg;
  ui.Type(IDC_NAME, u"abc");
  // With no action left the driver cancels, so a short script cannot hang the test.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_EQ(ui.Problems().size(), 1u);
  EXPECT_EQ(ui.Problems()[0], "dialog \"Test Dialog\" is still open, but the next action is none");
  EXPECT_EQ(dlg.m_name, u"");  // cancelled: nothing taken over
}

TEST_F(DialogTest, EndDialogDuringInitialisationSkipsTheDriver) {
  CTestDialog dlg;
  dlg.m_endInInit = true;
  EXPECT_EQ(dlg.DoModal(), IDABORT);
  // The dialog had ended before the modal loop began, so the driver has no record of it.
  EXPECT_TRUE(ui.Dialogs().empty());
  EXPECT_TRUE(ui.Problems().empty());
}

TEST_F(DialogTest, JapaneseTemplateWhenTheLanguageIsJapanese) {
  // Replaces the English set in SetUp. It has to come before DoModal, which loads the template.
  mfc::SetUiLanguageOverride(LANGID_JAPANESE);
  CTestDialog dlg;
  ui.Do([](CDialog& d) { EXPECT_EQ(d.GetDlgItem(IDCANCEL)->GetWindowText(), u"キャンセル"); }).PressCancel();
  dlg.DoModal();
  ASSERT_EQ(ui.Dialogs().size(), 1u);
  EXPECT_EQ(ui.Dialogs()[0].caption, u"テストダイアログ");
}

TEST_F(DialogTest, MissingTemplateFails) {
  CDialog dlg(4711u);
  // A template that is not found gives -1, which differs from the button results, and the driver
  // is not asked.
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_TRUE(ui.Dialogs().empty());
}

TEST_F(DialogTest, ModalDialogCanBeRunTwice) {
  CTestDialog dlg;
  // One queue serves both runs: each OK ends a run and leaves the remaining actions for the next
  // DoModal. The second run starts with "one" in the field, so "two" also shows that Type replaces
  // the text.
  ui.Type(IDC_NAME, u"one").PressOk().Type(IDC_NAME, u"two").PressOk();
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_name, u"one");
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_name, u"two");
  EXPECT_TRUE(ui.Problems().empty());
}

}  // namespace
