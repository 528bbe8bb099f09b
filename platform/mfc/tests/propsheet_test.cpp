/*
 * Drives property sheets, their pages, popup menus and the dialogs' number parsing without a user.
 * A test queues steps on the scripted driver and then calls DoModal, which plays them in the order
 * queued. Checks inside a Do lambda therefore see the open sheet, and checks after DoModal see
 * what it left behind. The pages belong to the fixture, so their members and counters can still be
 * read once the sheet has closed.
 */
#include <gtest/gtest.h>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/scripted_driver.h"
#include "platform/mfc/tests/res/resource.h"

// Module holding the test templates and menus. The fixture makes it current, so plain numbers such
// as IDD_TEST_PAGE_ONE are found in it.
HINSTANCE MfcTestResources();

namespace {

// A page with an integer and a double; applying refuses a count above 10 with a message.
class CNumbersPage : public CPropertyPage {
 public:
  CNumbersPage() : CPropertyPage(IDD_TEST_PAGE_ONE) {}
  // The starting values lie inside the ranges checked in DoDataExchange, so an untouched page can
  // be left or applied without a message.
  int m_count = 3;
  double m_ratio = 0.5;
  int m_mode = 1;
  // Names of the overrides in the order they were called, refused calls included.
  std::vector<std::string> calls;
  // Counts accepted applies only; a refusal returns before the increment.
  int applied = 0;

  // Runs in both directions, filling the controls from the members or the members from the
  // controls. Each DDV call directly follows the DDX call of the same field, as MFC requires,
  // because a failed check refers to the control exchanged last.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_COUNT, m_count);
    DDV_MinMaxInt(pDX, m_count, 0, 100);
    DDX_Text(pDX, IDC_RATIO, m_ratio);
    DDV_MinMaxDouble(pDX, m_ratio, 0, 1);
    // Names the first button of the group and exchanges a zero-based index: 0 is IDC_MODE_A, 1 is
    // IDC_MODE_B.
    DDX_Radio(pDX, IDC_MODE_A, m_mode);
  }
  BOOL OnInitDialog() override {
    calls.push_back("init");
    return CPropertyPage::OnInitDialog();
  }
  BOOL OnSetActive() override {
    calls.push_back("setactive");
    return CPropertyPage::OnSetActive();
  }
  // Recorded before the base class validates the fields, so an attempt to leave the page shows up
  // in calls even when bad input stops it.
  BOOL OnKillActive() override {
    calls.push_back("killactive");
    return CPropertyPage::OnKillActive();
  }
  // A second check after the field ranges: 11 passes the 0 to 100 range but is refused here, while
  // 10 is accepted. The message box needs an Answer step in the script.
  BOOL OnApply() override {
    calls.push_back("apply");
    if (m_count > 10) {
      AfxMessageBox(u"Too many.", MB_OK);
      return FALSE;
    }
    ++applied;
    return TRUE;
  }
  void OnReset() override { calls.push_back("reset"); }

 protected:
  // Marks the page as modified, which enables the sheet's Apply button.
  void OnChange() { SetModified(); }
  DECLARE_MESSAGE_MAP()
};

// Only edits of the count are mapped; typing a ratio does not reach OnChange.
BEGIN_MESSAGE_MAP(CNumbersPage, CPropertyPage)
  ON_EN_CHANGE(IDC_COUNT, OnChange)
END_MESSAGE_MAP()

class CColoursPage : public CPropertyPage {
 public:
  CColoursPage() : CPropertyPage(IDD_TEST_PAGE_TWO) {}
  // Has no window until the first data exchange attaches it to the page's combo box.
  CColourPickerCB m_colour;
  int m_flag = 0;
  int applied = 0;
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_COLOUR, m_colour);
    DDX_Check(pDX, IDC_FLAG, m_flag);
  }
  // Accepts without conditions, so the counter tells how often the sheet asked this page to apply.
  BOOL OnApply() override {
    ++applied;
    return TRUE;
  }
};

class PropertySheetTest : public ::testing::Test {
 protected:
  // Fixes the language because the tests compare English texts. The default colours must be set
  // before a page is created, since the picker fills itself when attached. Values are COLORREFs
  // with red in the lowest byte, so 0x00FFFF is red plus green, yellow.
  void SetUp() override {
    mfc::SetUiLanguageOverride(LANGID_ENGLISH_US);
    CColourPickerCB::SetDefaultColours({{u"Red", 0x0000FF}, {u"Yellow", 0x00FFFF}, {u"Green", 0x00FF00}});
  }
  // Both settings outlive the fixture, so they are reset here to keep them out of later tests.
  void TearDown() override {
    mfc::SetUiLanguageOverride(0);
    CColourPickerCB::SetDefaultColours({});
  }
  // Declaration order matters, as members are destroyed in reverse: the pages go first, then the
  // guard uninstalls the driver, and only then does the driver itself go.
  CModuleStateGuard m_module{MfcTestResources()};
  CScriptedUiDriver ui;
  CUiDriverGuard installed{ui};
  CNumbersPage one;
  CColoursPage two;
};

TEST_F(PropertySheetTest, BuildsTabsButtonsAndOnlyTheStartPage) {
  CPropertySheet sheet(u"Options");
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  // Indexes count from zero, so the sheet opens on the colours page and the numbers page gets no
  // window.
  sheet.SetActivePage(1);
  ui.Do([&](CDialog& d) {
    EXPECT_EQ(&d, &sheet);
    EXPECT_EQ(d.GetWindowText(), u"Options");
    CWnd* tab = d.GetDlgItem(AFX_IDC_TAB_CONTROL);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->State().items.size(), 2u);
    // The doubled ampersand is the escaped form; the state keeps the text as written in the
    // template.
    EXPECT_EQ(tab->State().items[0], u"Numbers && More");
    EXPECT_EQ(tab->State().items[1], u"Colours");
    EXPECT_EQ(tab->State().curSel, 1);
    EXPECT_FALSE(one.IsCreated());
    EXPECT_TRUE(two.IsCreated() && two.IsWindowVisible());
    EXPECT_NE(d.GetDlgItem(IDOK), nullptr);
    EXPECT_NE(d.GetDlgItem(IDCANCEL), nullptr);
    ASSERT_NE(d.GetDlgItem(ID_APPLY_NOW), nullptr);
    // No page has been modified yet.
    EXPECT_FALSE(d.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());
    // The Help button needs PSH_HASHELP, which this sheet does not set.
    EXPECT_EQ(d.GetDlgItem(IDHELP), nullptr);
    // The pages sit inside the tab control, the buttons below it.
    const auto tabRect = sheet.GetChildRect(AFX_IDC_TAB_CONTROL);
    EXPECT_GE(tabRect.right - tabRect.left, 230);
    EXPECT_GT(sheet.GetChildRect(IDOK).top, tabRect.bottom);
    EXPECT_LT(sheet.GetChildRect(IDOK).left, sheet.GetChildRect(IDCANCEL).left);
  });
  ui.PressCancel();
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  // The streamed Problems()[0] is evaluated only when the expectation fails, so an empty list is
  // not indexed.
  EXPECT_TRUE(ui.Problems().empty()) << ui.Problems()[0];
  EXPECT_EQ(two.applied, 0);
}

// The sheet's own buttons speak the user's language, as the system's sheet does.
TEST_F(PropertySheetTest, ButtonCaptionsFollowTheLanguage) {
  const struct {
    LANGID language;
    const char16_t* ok;
    const char16_t* cancel;
    const char16_t* apply;
    const char16_t* help;
  } cases[] = {{LANGID_ENGLISH_US, u"OK", u"Cancel", u"&Apply", u"Help"},
               {LANGID_JAPANESE, u"OK", u"キャンセル", u"適用(&A)", u"ヘルプ"}};
  for (const auto& c : cases) {
    mfc::SetUiLanguageOverride(c.language);
    CPropertySheet sheet(u"Options");
    // Has to be set before the sheet is created, because the buttons are built then.
    sheet.m_psh.dwFlags |= PSH_HASHELP;
    sheet.AddPage(&one);
    // Builds the windows without a modal loop, so no script is needed.
    ASSERT_TRUE(sheet.CreateHidden());
    EXPECT_EQ(sheet.GetDlgItem(IDOK)->GetWindowText(), c.ok);
    EXPECT_EQ(sheet.GetDlgItem(IDCANCEL)->GetWindowText(), c.cancel);
    EXPECT_EQ(sheet.GetDlgItem(ID_APPLY_NOW)->GetWindowText(), c.apply);
    EXPECT_EQ(sheet.GetDlgItem(IDHELP)->GetWindowText(), c.help);
    // The next round puts the same page object into a new sheet, so its window must be gone by
    // then.
    sheet.DestroyWindow();
  }
}

TEST_F(PropertySheetTest, ColourPickerFillsItselfWhenAttached) {
  // The last argument is the start page; index 1 creates the colours page at once and so attaches
  // the picker.
  CPropertySheet sheet(u"Options", nullptr, 1);
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  ui.Do([&](CDialog&) {
    ASSERT_EQ(two.m_colour.GetCount(), 3);
    EXPECT_EQ(two.m_colour.GetCurSel(), 0);
    CString text;
    two.m_colour.GetLBText(1, text);
    EXPECT_EQ(text, u"Yellow");
    EXPECT_EQ(two.m_colour.GetItemData(2), 0x00FF00u);
  });
  // Index 2 is the third default colour, green, which is read back after the sheet has closed.
  ui.Select(IDC_COLOUR, 2).PressOk();
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(two.m_colour.GetSelectedColour(), 0x00FF00u);
  EXPECT_TRUE(ui.Problems().empty()) << ui.Problems()[0];
}

TEST_F(PropertySheetTest, ALeftPageIsValidatedAndAReturnRefreshesIt) {
  CPropertySheet sheet(u"Options");
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  // Changing the page validates the one being left. "abc" is no integer, so a message box appears,
  // the sheet stays on page 0 and the second page is not created.
  ui.Type(IDC_COUNT, u"abc").SelectPage(1);
  ui.Answer(IDOK);  // "Please enter an integer."
  ui.Do([&](CDialog&) {
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_FALSE(two.IsCreated());
  });
  // Spaces around a number and exponent notation are accepted: " 7 " becomes 7 and 2.5e-1 becomes
  // 0.25. Coming back rewrites both fields in plain form.
  ui.Type(IDC_COUNT, u" 7 ").Type(IDC_RATIO, u"2.5e-1").SelectPage(1).SelectPage(0);
  ui.Do([&](CDialog&) {
    EXPECT_EQ(one.m_count, 7);
    EXPECT_DOUBLE_EQ(one.m_ratio, 0.25);
    EXPECT_EQ(one.GetDlgItem(IDC_COUNT)->GetWindowText(), u"7");  // refreshed from the member
    EXPECT_EQ(one.GetDlgItem(IDC_RATIO)->GetWindowText(), u"0.25");
  });
  ui.PressCancel();
  sheet.DoModal();
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].text, u"Please enter an integer.");
  EXPECT_TRUE(ui.Problems().empty()) << ui.Problems()[0];
  // The first killactive is the refused attempt with "abc", the second the successful one.
  // Returning adds setactive but no second init, as the page keeps its window, and Cancel ends
  // with reset.
  const std::vector<std::string> expected = {"init", "setactive", "killactive", "killactive", "setactive", "reset"};
  EXPECT_EQ(one.calls, expected);
}

TEST_F(PropertySheetTest, RangesAreValidatedWithTheFrameworkPrompts) {
  CPropertySheet sheet(u"Options");
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  // Three refusals follow: 200 is above the range, -1 below it, and then the ratio 1.5 is too
  // large. The third box complains of the ratio alone, which shows that the count's upper limit of
  // 100 is itself allowed.
  ui.Type(IDC_COUNT, u"200").SelectPage(1).Answer(IDOK);
  ui.Type(IDC_COUNT, u"-1").PressOk().Answer(IDOK);
  ui.Type(IDC_COUNT, u"100").Type(IDC_RATIO, u"1.5").PressOk().Answer(IDOK);
  ui.Do([&](CDialog& d) {
    EXPECT_FALSE(d.IsEnded());
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
  });
  // A ratio of exactly 1 is accepted too, so both limits are inclusive.
  ui.Type(IDC_COUNT, u"5").Type(IDC_RATIO, u"1").PressOk();
  EXPECT_EQ(sheet.DoModal(), IDOK);
  std::vector<CString> texts;
  for (const auto& m : ui.MessageBoxes()) texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<CString>{u"Please enter an integer between 0 and 100.", u"Please enter an integer between 0 and 100.",
                                         u"Please enter a number between 0 and 1."}));
  EXPECT_EQ(one.m_count, 5);
  EXPECT_EQ(one.m_ratio, 1.0);
  EXPECT_TRUE(ui.Problems().empty()) << ui.Problems()[0];
}

TEST_F(PropertySheetTest, ARefusingPageKeepsTheSheetOpenOnIt) {
  CPropertySheet sheet(u"Options");
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  // 11 is within the field's range, so the page can be left; the refusal comes only from OnApply,
  // after OK is pressed on the other page. The sheet then switches back to the refusing page.
  ui.Type(IDC_COUNT, u"11").SelectPage(1).PressOk();
  ui.Answer(IDOK);  // "Too many."
  ui.Do([&](CDialog& d) {
    EXPECT_FALSE(d.IsEnded());
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_TRUE(one.IsWindowVisible());
    EXPECT_FALSE(two.IsWindowVisible());
    EXPECT_EQ(d.GetDlgItem(AFX_IDC_TAB_CONTROL)->State().curSel, 0);
  });
  ui.Type(IDC_COUNT, u"10").PressOk();
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(one.applied, 1);
  EXPECT_EQ(two.applied, 2);  // the page that accepted stored its values both times
  EXPECT_TRUE(ui.Problems().empty()) << ui.Problems()[0];
}

TEST_F(PropertySheetTest, ApplyIsEnabledByAModifiedPageAndKeepsTheSheetOpen) {
  CPropertySheet sheet(u"Options");
  sheet.AddPage(&one);
  ui.Type(IDC_COUNT, u"4");
  ui.Do([&](CDialog& d) { EXPECT_TRUE(d.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled()); });
  // Stores the values and disables the button again, but leaves the sheet open.
  ui.Click(ID_APPLY_NOW);
  ui.Do([&](CDialog& d) {
    EXPECT_FALSE(d.IsEnded());
    EXPECT_EQ(one.applied, 1);
    EXPECT_FALSE(d.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());
  });
  ui.PressCancel();
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  // Cancel does not undo an earlier Apply.
  EXPECT_EQ(one.m_count, 4);
  EXPECT_TRUE(ui.Problems().empty()) << ui.Problems()[0];
}

TEST_F(PropertySheetTest, RadioGroupsExchangeTheirIndex) {
  CPropertySheet sheet(u"Options");
  sheet.AddPage(&one);
  ui.Do([&](CDialog&) {
    EXPECT_EQ(one.IsDlgButtonChecked(IDC_MODE_A), 0u);
    EXPECT_EQ(one.IsDlgButtonChecked(IDC_MODE_B), 1u);
  });
  ui.Click(IDC_MODE_A).PressOk();
  sheet.DoModal();
  EXPECT_EQ(one.m_mode, 0);
}

class CMenuOwner : public CWnd {
 public:
  std::vector<UINT> commands;
  // The low word of wParam carries the command id. Returning TRUE reports the command as handled.
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
};

TEST_F(PropertySheetTest, APopupMenuSendsTheChosenCommandToItsOwner) {
  CMenuOwner owner;
  owner.CreateModelWindow(u"Owner", u"");
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDM_TEST_MENU));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetMenuItemID(0), static_cast<UINT>(ID_FILE_LOAD));
  // The separator has no command, so its id reads as 0.
  EXPECT_EQ(popup->GetMenuItemID(1), 0u);
  // One queued choice for each TrackPopupMenu call below, taken in order; the second names a
  // grayed item and the third closes the menu without a choice.
  ui.ChooseMenu(ID_FILE_LOAD).ChooseMenu(ID_FILE_SAVE).CancelMenu().ChooseMenu(ID_FILE_LOAD);
  EXPECT_TRUE(popup->TrackPopupMenu(TPM_LEFTALIGN, 10, 20, &owner));
  EXPECT_FALSE(popup->TrackPopupMenu(TPM_LEFTALIGN, 10, 20, &owner));  // grayed: not a choice
  EXPECT_FALSE(popup->TrackPopupMenu(TPM_LEFTALIGN, 10, 20, &owner));
  // TPM_RETURNCMD hands the id back instead of sending it, which is why the owner has still
  // received just one command.
  EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD, 10, 20, &owner), ID_FILE_LOAD);
  EXPECT_EQ(owner.commands, std::vector<UINT>{ID_FILE_LOAD});
  ASSERT_EQ(ui.Menus().size(), 4u);
  EXPECT_EQ(ui.Menus()[0].texts[0], u"Load from file");
  EXPECT_TRUE(ui.Problems().empty()) << ui.Problems()[0];
}

TEST(DialogNumbers, ParseAsTheFrameworkTakesThem) {
  // Text that is no integer may still be a double, so each case states both results. 2147483648 is
  // one above INT32_MAX and fails only as an integer; "1,5", "inf" and a non-ASCII digit fail as
  // both.
  struct Case {
    const char16_t* text;
    bool isInt;
    long long intValue;
    bool isDouble;
    double doubleValue;
  } cases[] = {
      {u"12", true, 12, true, 12},        {u"  -3 ", true, -3, true, -3},   {u"+4", true, 4, true, 4},
      {u"2.5", false, 0, true, 2.5},      {u"1e3", false, 0, true, 1000},   {u"", false, 0, false, 0},
      {u"abc", false, 0, false, 0},       {u"1,5", false, 0, false, 0},     {u"12x", false, 0, false, 0},
      {u"2147483648", false, 0, true, 2147483648.0},                         {u"inf", false, 0, false, 0},
      {u"nan", false, 0, false, 0},       {u"\x0661", false, 0, false, 0},
  };
  for (const Case& c : cases) {
    // A value no case expects, so a parser that reports success without storing a result is
    // noticed.
    long long i = -99;
    double d = -99;
    EXPECT_EQ(mfc::ParseDialogInt(CString(c.text), INT32_MIN, INT32_MAX, i), c.isInt) << CString(c.text).ToUtf8();
    if (c.isInt) EXPECT_EQ(i, c.intValue);
    EXPECT_EQ(mfc::ParseDialogDouble(CString(c.text), d), c.isDouble) << CString(c.text).ToUtf8();
    if (c.isDouble) EXPECT_DOUBLE_EQ(d, c.doubleValue);
  }
  EXPECT_EQ(mfc::FormatDialogDouble(0.1), u"0.1");
  EXPECT_EQ(mfc::FormatDialogDouble(72), u"72");
  // At most 15 significant digits are written; 0.1 and 72 show that no trailing zeros are added.
  EXPECT_EQ(mfc::FormatDialogDouble(1.0 / 3), u"0.333333333333333");
}

}  // namespace
