#include <gtest/gtest.h>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/scripted_driver.h"

namespace {

constexpr UINT WM_ONE = WM_USER + 1;
constexpr UINT WM_TWO = WM_USER + 2;
constexpr UINT WM_IMPORT_REQUEST_LIKE = WM_USER + 104;

class CBase : public CWnd {
 public:
  std::vector<std::string> calls;

 protected:
  LRESULT OnOne(WPARAM w, LPARAM l) {
    calls.push_back("base one");
    return static_cast<LRESULT>(w) + l;
  }
  LRESULT OnTwo(WPARAM, LPARAM) {
    calls.push_back("base two");
    return 2;
  }
  void OnGo() { calls.push_back("go"); }
  void OnEdited() { calls.push_back("edited"); }
  void OnRange(UINT id) { calls.push_back("range " + std::to_string(id)); }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBase, CWnd)
  ON_MESSAGE(WM_ONE, OnOne)
  ON_MESSAGE(WM_TWO, OnTwo)
  ON_BN_CLICKED(100, OnGo)
  ON_EN_CHANGE(100, OnEdited)
  ON_COMMAND_RANGE(200, 203, OnRange)
END_MESSAGE_MAP()

class CDerived : public CBase {
 protected:
  LRESULT OnTwoAgain(WPARAM, LPARAM) {
    calls.push_back("derived two");
    return 22;
  }
  LRESULT OnImport(WPARAM, LPARAM selected) {
    calls.push_back("import " + std::to_string(selected));
    return 0x800AC472;
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerived, CBase)
  ON_MESSAGE(WM_TWO, OnTwoAgain)
  ON_MESSAGE(WM_IMPORT_REQUEST_LIKE, OnImport)
END_MESSAGE_MAP()

TEST(MessageMap, RoutesUserMessagesToHandlersThroughTheClassChain) {
  CDerived w;
  ASSERT_TRUE(w.CreateModelWindow(u"Test", u"caption"));
  EXPECT_EQ(w.SendMessage(WM_ONE, 40, 2), 42);              // inherited from the base map
  EXPECT_EQ(w.SendMessage(WM_TWO), 22);                     // the derived entry wins
  EXPECT_EQ(w.SendMessage(WM_IMPORT_REQUEST_LIKE, 0, 1), 0x800AC472);
  EXPECT_EQ(w.SendMessage(WM_USER + 77, 1, 2), 0);          // unknown: default handling
  EXPECT_EQ(w.calls, (std::vector<std::string>{"base one", "derived two", "import 1"}));
}

TEST(MessageMap, UnknownMessagesGetDefaultHandling) {
  CBase w;
  ASSERT_TRUE(w.CreateModelWindow(u"Test", u"old"));
  EXPECT_EQ(w.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"new")), TRUE);
  EXPECT_EQ(w.GetWindowText(), u"new");
  WCHAR buf[3];
  EXPECT_EQ(w.SendMessage(WM_GETTEXT, 3, reinterpret_cast<LPARAM>(buf)), 2);
  EXPECT_EQ(std::u16string(buf), u"ne");
  EXPECT_EQ(w.SendMessage(WM_GETTEXTLENGTH), 3);
  EXPECT_TRUE(w.calls.empty());
}

TEST(MessageMap, CommandsMatchIdAndNotificationCode) {
  CBase w;
  ASSERT_TRUE(w.CreateModelWindow(u"Test", u""));
  w.SendMessage(WM_COMMAND, MAKEWPARAM(100, BN_CLICKED));
  w.SendMessage(WM_COMMAND, MAKEWPARAM(100, EN_CHANGE));
  w.SendMessage(WM_COMMAND, MAKEWPARAM(100, EN_KILLFOCUS));  // no entry
  w.SendMessage(WM_COMMAND, MAKEWPARAM(101, BN_CLICKED));    // no entry
  w.SendMessage(WM_COMMAND, MAKEWPARAM(202, 0));
  w.SendMessage(WM_COMMAND, MAKEWPARAM(204, 0));             // outside the range
  EXPECT_EQ(w.calls, (std::vector<std::string>{"go", "edited", "range 202"}));
}

TEST(MessageMap, NothingIsSentToAWindowThatIsNotCreated) {
  CBase w;
  EXPECT_EQ(w.SendMessage(WM_ONE, 1, 1), 0);
  EXPECT_TRUE(w.calls.empty());
  EXPECT_EQ(w.GetSafeHwnd(), nullptr);
}

class CDestroyWatch : public CWnd {
 public:
  std::vector<std::string>* log = nullptr;
  std::string name;
  void OnDestroy() override { log->push_back(name + " destroy"); }
  void PostNcDestroy() override { log->push_back(name + " ncdestroy"); }
};

TEST(Wnd, DestroyTakesTheChildrenAlong) {
  std::vector<std::string> log;
  CDestroyWatch parent, child;
  parent.log = child.log = &log;
  parent.name = "parent";
  child.name = "child";
  ASSERT_TRUE(parent.CreateModelWindow(u"P", u"p"));
  ASSERT_TRUE(child.CreateControl(u"Static", u"c", WS_VISIBLE, 1, 2, 3, 4, &parent, 7));
  EXPECT_EQ(parent.GetDlgItem(7), &child);
  EXPECT_EQ(CWnd::FromHandle(child.GetSafeHwnd()), &child);
  EXPECT_TRUE(parent.DestroyWindow());
  EXPECT_EQ(log, (std::vector<std::string>{"parent destroy", "child destroy", "child ncdestroy", "parent ncdestroy"}));
  EXPECT_FALSE(child.IsCreated());
  EXPECT_EQ(parent.GetDlgItem(7), nullptr);
  EXPECT_FALSE(parent.DestroyWindow());
}

TEST(Wnd, EnableShowAndVisibilityFollowTheParents) {
  CWnd parent, child;
  parent.CreateModelWindow(u"P", u"p");
  child.CreateControl(u"Edit", u"", WS_VISIBLE, 0, 0, 1, 1, &parent, 5);
  EXPECT_FALSE(child.IsWindowVisible());  // the parent is hidden
  EXPECT_FALSE(parent.ShowWindow(SW_SHOW));
  EXPECT_TRUE(child.IsWindowVisible());
  EXPECT_TRUE(child.IsWindowEnabled());
  EXPECT_FALSE(child.EnableWindow(FALSE));
  EXPECT_FALSE(child.IsWindowEnabled());
  EXPECT_TRUE(child.EnableWindow(TRUE));
  EXPECT_TRUE(child.ShowWindow(SW_HIDE));
  EXPECT_FALSE(child.IsWindowVisible());
  parent.SetDlgItemInt(5, static_cast<UINT>(-12));
  BOOL ok = FALSE;
  EXPECT_EQ(static_cast<int>(parent.GetDlgItemInt(5, &ok)), -12);
  EXPECT_TRUE(ok);
  parent.SetDlgItemText(5, u"12x");
  EXPECT_EQ(parent.GetDlgItemInt(5, &ok), 0u);
  EXPECT_FALSE(ok);
}

TEST(Controls, ProgressRangeStepAndPosition) {
  CScriptedUiDriver ui;
  CUiDriverGuard installed(ui);
  CWnd dlg;
  dlg.CreateModelWindow(u"#32770", u"progress");
  CProgressCtrl bar;
  bar.CreateControl(u"msctls_progress32", u"", WS_VISIBLE, 0, 0, 10, 10, &dlg, 201);
  int lo = -1, hi = -1;
  bar.GetRange(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  bar.SetRange32(0, 12);
  EXPECT_EQ(bar.SetPos(0), 0);
  EXPECT_EQ(bar.SetStep(1), 10);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bar.StepIt(), i);
  EXPECT_EQ(bar.GetPos(), 12);
  EXPECT_EQ(bar.StepIt(), 12);  // past the end: starts over
  EXPECT_EQ(bar.GetPos(), 0);
  EXPECT_EQ(bar.SetPos(50), 0);
  EXPECT_EQ(bar.GetPos(), 12);  // clamped into the range
  EXPECT_EQ(bar.OffsetPos(-5), 12);
  EXPECT_EQ(bar.GetPos(), 7);
  EXPECT_EQ(bar.OffsetPos(-50), 7);
  EXPECT_EQ(bar.GetPos(), 0);
  bar.SetRange(10, 20);
  EXPECT_EQ(bar.GetPos(), 10);
  bar.SetStep(4);
  bar.StepIt();
  bar.StepIt();
  bar.StepIt();
  EXPECT_EQ(bar.GetPos(), 10);  // 14, 18, then 22 > 20 starts over at 10
  ASSERT_FALSE(ui.Progress().empty());
  const auto& last = ui.Progress().back();
  EXPECT_EQ(last.id, 201);
  EXPECT_EQ(last.lower, 10);
  EXPECT_EQ(last.upper, 20);
  EXPECT_EQ(last.pos, 10);
  // One record per change: range, position, 12 steps, ...
  EXPECT_EQ(ui.Progress()[2].pos, 1);
}

TEST(Controls, ComboItemsSelectionAndSorting) {
  CWnd dlg;
  dlg.CreateModelWindow(u"#32770", u"");
  CComboBox combo;
  combo.CreateControl(u"ComboBox", u"", WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, 0, 0, 1, 1, &dlg, 3);
  EXPECT_EQ(combo.AddString(u"beta"), 0);
  EXPECT_EQ(combo.AddString(u"Alpha"), 0);
  EXPECT_EQ(combo.AddString(u"gamma"), 2);
  EXPECT_EQ(combo.GetCount(), 3);
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  EXPECT_EQ(combo.SelectString(-1, u"GAM"), 2);
  EXPECT_EQ(combo.GetWindowText(), u"gamma");  // a drop-down list shows its selection
  EXPECT_EQ(combo.FindStringExact(-1, u"beta"), 1);
  EXPECT_EQ(combo.FindStringExact(-1, u"bet"), CB_ERR);
  EXPECT_EQ(combo.FindString(1, u"a"), 0);     // searches after start, wrapping
  combo.SetItemData(1, 77);
  EXPECT_EQ(combo.DeleteString(0), 2);
  EXPECT_EQ(combo.GetCurSel(), 1);             // the selection moved with its item
  EXPECT_EQ(combo.GetItemData(0), 77u);
  CString text;
  EXPECT_EQ(combo.GetLBText(5, text), CB_ERR);
  EXPECT_EQ(combo.SetCurSel(9), CB_ERR);
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_EQ(combo.GetWindowText(), u"");
  EXPECT_EQ(combo.InsertString(-1, u"end"), 2);
  combo.ResetContent();
  EXPECT_EQ(combo.GetCount(), 0);
}

TEST(Controls, ClicksOnAutoButtons) {
  CWnd dlg;
  dlg.CreateModelWindow(u"#32770", u"");
  CButton check, a, b, c, other;
  check.CreateControl(u"Button", u"check", WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 1, 1, &dlg, 10);
  a.CreateControl(u"Button", u"a", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, 0, 0, 1, 1, &dlg, 11);
  b.CreateControl(u"Button", u"b", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 0, 1, 1, &dlg, 12);
  c.CreateControl(u"Button", u"c", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 0, 1, 1, &dlg, 13);
  other.CreateControl(u"Button", u"x", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, 0, 0, 1, 1, &dlg, 14);
  check.ApplyClick();
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  check.ApplyClick();
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  other.SetCheck(BST_CHECKED);
  a.ApplyClick();
  b.ApplyClick();
  EXPECT_EQ(a.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(b.GetCheck(), BST_CHECKED);
  EXPECT_EQ(other.GetCheck(), BST_CHECKED);  // another group
  EXPECT_EQ(dlg.GetCheckedRadioButton(11, 13), 12);
  dlg.CheckRadioButton(11, 13, 13);
  EXPECT_EQ(dlg.IsDlgButtonChecked(12), 0u);
  EXPECT_EQ(dlg.IsDlgButtonChecked(13), 1u);
}

TEST(Controls, SubclassDlgItemTakesOverTheState) {
  CWnd dlg;
  dlg.CreateModelWindow(u"#32770", u"");
  CWnd generic;
  generic.CreateControl(u"Static", u"Reading", WS_VISIBLE, 7, 7, 206, 8, &dlg, 219);
  CStatic text;
  ASSERT_TRUE(text.SubclassDlgItem(219, &dlg));
  EXPECT_EQ(dlg.GetDlgItem(219), &text);
  EXPECT_EQ(text.GetWindowText(), u"Reading");
  EXPECT_EQ(text.State().cx, 206);
  EXPECT_FALSE(generic.IsCreated());
  EXPECT_FALSE(CStatic().SubclassDlgItem(999, &dlg));
}

}  // namespace
