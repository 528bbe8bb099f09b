/*
 * Checks dialogs made with Create, which have a real window that the window API can find and send
 * messages to while the test goes on. CLinkDialog handles one private message and logs its calls;
 * the tests compare that log, the API's view of the handle and the object's own state. No modal
 * loop runs, so the scripted driver only records windows being shown and closed. Lookups by
 * caption may meet windows of other processes, so they are judged by the handle returned.
 */
#include <gtest/gtest.h>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/scripted_driver.h"
#include "platform/mfc/tests/res/resource.h"

HINSTANCE MfcTestResources();

namespace {

constexpr UINT WM_REQUEST = WM_USER + 104;
// Has to equal the caption in the IDD_LINK_TEST template. Its unusual text keeps unrelated windows
// from matching.
constexpr LPCWSTR kLinkCaption = u"5D1C0E3A-MFC-TEST-LINK-WINDOW";

class CLinkDialog : public CDialog {
 public:
  CLinkDialog() : CDialog(IDD_LINK_TEST) {}
  std::vector<std::string> calls;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    calls.push_back("init");
    return TRUE;
  }
  void OnDestroy() override { calls.push_back("destroy"); }

 protected:
  LRESULT OnRequest(WPARAM, LPARAM selected) {
    calls.push_back("request " + std::to_string(selected));
    // 17 differs from the 0 of default handling, so a reply of 17 proves that the handler's result
    // came back to the sender.
    return selected ? 0 : 17;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLinkDialog, CDialog)
  ON_MESSAGE(WM_REQUEST, OnRequest)
END_MESSAGE_MAP()

class ModelessTest : public ::testing::Test {
 protected:
  void SetUp() override { mfc::SetUiLanguageOverride(LANGID_ENGLISH_US); }
  void TearDown() override { mfc::SetUiLanguageOverride(0); }
  CModuleStateGuard m_module{MfcTestResources()};
  CScriptedUiDriver ui;
  CUiDriverGuard m_installed{ui};
};

TEST_F(ModelessTest, RealWindowFoundByCaptionRoutesMessagesThroughTheMap) {
  CLinkDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_LINK_TEST));
  ASSERT_TRUE(dlg.HasNativeWindow());
  const HWND h = dlg.GetSafeHwnd();
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(FindWindowW(nullptr, kLinkCaption), h);
  EXPECT_EQ(CWnd::FromHandle(h), &dlg);
  EXPECT_FALSE(IsWindowVisible(h));  // the template has no WS_VISIBLE
  // Create has already run OnInitDialog when it returns.
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"init"}));

  // Through the window API, as the companion's request arrives.
  EXPECT_EQ(SendMessageW(h, WM_REQUEST, 0, 1), 0);
  EXPECT_EQ(SendMessageW(h, WM_REQUEST, 0, 0), 17);
  EXPECT_EQ(SendMessageW(h, WM_USER + 9, 1, 2), 0);  // not in the map: default handling
  EXPECT_EQ(dlg.SendMessage(WM_REQUEST, 0, 0), 17);
  WCHAR caption[64];
  // The count leaves out the terminator: 29 characters, well within the buffer of 64.
  EXPECT_EQ(GetWindowTextW(h, caption, 64), 29);
  EXPECT_EQ(std::u16string(caption), kLinkCaption);

  EXPECT_TRUE(dlg.DestroyWindow());
  EXPECT_FALSE(IsWindow(h));
  // Gone from this process; a test running beside this one may show a window of that caption.
  EXPECT_NE(FindWindowW(nullptr, kLinkCaption), h);
  EXPECT_FALSE(dlg.IsCreated());
  // "request 0" appears twice, once through the API and once through dlg.SendMessage. The unmapped
  // message left no entry.
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"init", "request 1", "request 0", "request 0", "destroy"}));
  EXPECT_EQ(SendMessageW(h, WM_REQUEST, 0, 0), 0);  // gone
}

TEST_F(ModelessTest, ShowHideAndCaptionReachTheRealWindow) {
  CLinkDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_LINK_TEST));
  const HWND h = dlg.GetSafeHwnd();
  dlg.ShowWindow(SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(h));
  dlg.ShowWindow(SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_EQ(ui.WindowsShown(), (std::vector<CString>{kLinkCaption}));
  // The window is hidden and not destroyed at this point; the driver is told of hiding as a close.
  EXPECT_EQ(ui.WindowsClosed(), (std::vector<CString>{kLinkCaption}));
  dlg.SetWindowText(u"5D1C0E3A-MFC-TEST-RENAMED");
  EXPECT_EQ(FindWindowW(nullptr, u"5D1C0E3A-MFC-TEST-RENAMED"), h);
  // Gone from this process; a test running beside this one may show a window of that caption.
  EXPECT_NE(FindWindowW(nullptr, kLinkCaption), h);
  SetWindowTextW(h, u"5D1C0E3A-MFC-TEST-FROM-API");  // through the API: the model follows
  EXPECT_EQ(dlg.GetWindowText(), u"5D1C0E3A-MFC-TEST-FROM-API");
}

TEST_F(ModelessTest, ModelessDialogHasItsTemplateControls) {
  CDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_TEST_DIALOG));
  EXPECT_EQ(FindWindowW(nullptr, u"Test Dialog"), dlg.GetSafeHwnd());
  ASSERT_NE(dlg.GetDlgItem(IDC_PROGRESS), nullptr);
  EXPECT_EQ(dlg.GetDlgItem(IDC_PROGRESS)->State().className, u"msctls_progress32");
  EXPECT_EQ(dlg.GetDlgItem(IDC_LABEL)->GetWindowText(), u"Name:");
  // A command through the real window reaches the default OK handling: hidden, not destroyed.
  SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  // Without a modal loop to leave, ending only records the result and hides the dialog. The window
  // lives until it is destroyed explicitly or with its object.
  EXPECT_TRUE(dlg.IsEnded());
  EXPECT_EQ(dlg.GetEndResult(), IDOK);
  EXPECT_TRUE(IsWindow(dlg.GetSafeHwnd()));
}

TEST_F(ModelessTest, DestroyedWithTheObject) {
  HWND h = nullptr;
  {
    // The inner scope destroys the dialog without a call to DestroyWindow. The handle is copied
    // out first so that it can be tested afterwards.
    CLinkDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_LINK_TEST));
    h = dlg.GetSafeHwnd();
  }
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(ModelessTest, MissingTemplateCreatesNothing) {
  CDialog dlg;
  // A failed Create leaves the object as it was before, with no window and a null handle.
  EXPECT_FALSE(dlg.Create(4711u));
  EXPECT_FALSE(dlg.IsCreated());
  EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

}  // namespace
