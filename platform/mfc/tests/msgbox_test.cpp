#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/scripted_driver.h"
#include "platform/mfc/terminal_driver.h"
#include "platform/mfc/tests/res/resource.h"

HINSTANCE MfcTestResources();

namespace {

TEST(MessageBox, ScriptedAnswersAndRecords) {
  CScriptedUiDriver ui;
  CUiDriverGuard installed(ui);
  ui.Answer(IDNO).Answer(IDOK);
  EXPECT_EQ(AfxMessageBox(u"Check in the workbook?", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Invalid active worksheet: 0x80004005, 12", nullptr, MB_OK), IDOK);
  ASSERT_EQ(ui.MessageBoxes().size(), 2u);
  EXPECT_EQ(ui.MessageBoxes()[0].text, u"Check in the workbook?");
  EXPECT_EQ(ui.MessageBoxes()[0].caption, u"Quillgrid");  // the application name
  EXPECT_EQ(ui.MessageBoxes()[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(ui.MessageBoxes()[0].result, IDNO);
  EXPECT_EQ(ui.MessageBoxes()[1].caption, u"Error");      // a null caption, as on Windows
  EXPECT_TRUE(ui.Problems().empty());
}

TEST(MessageBox, TextFromAStringResource) {
  CModuleStateGuard module(MfcTestResources());
  mfc::SetUiLanguageOverride(LANGID_JAPANESE);
  CScriptedUiDriver ui;
  CUiDriverGuard installed(ui);
  ui.Answer(IDOK);
  AfxMessageBox(IDS_HELLO);
  mfc::SetUiLanguageOverride(0);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].text, u"こんにちは");
}

TEST(MessageBox, UnscriptedBoxesAnswerAsEscapeWouldAndAreReported) {
  CScriptedUiDriver ui;
  CUiDriverGuard installed(ui);
  EXPECT_EQ(AfxMessageBox(u"a", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(AfxMessageBox(u"b", MB_YESNO | MB_DEFBUTTON2), IDNO);  // no Cancel: the default button
  EXPECT_EQ(AfxMessageBox(u"c"), IDOK);
  ui.Answer(IDRETRY);
  EXPECT_EQ(AfxMessageBox(u"d", MB_OKCANCEL), IDRETRY);
  ASSERT_EQ(ui.Problems().size(), 4u);
  EXPECT_EQ(ui.Problems()[0], "message box \"a\" came, but the next action is none");
  EXPECT_EQ(ui.Problems()[3], "Answer(Retry) is not a button of the message box \"d\"");
}

TEST(MessageBox, ButtonsAndDefaults) {
  struct Case {
    UINT type;
    std::vector<int> buttons;
    int def;
    int close;
  } cases[] = {
      {MB_OK, {IDOK}, IDOK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES, 0},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON4, {IDYES, IDNO}, IDYES, 0},  // past the last button: the first
      {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mfc::MessageBoxButtons(c.type), c.buttons);
    EXPECT_EQ(mfc::MessageBoxDefault(c.type), c.def);
    EXPECT_EQ(mfc::MessageBoxCloseResult(c.type), c.close);
  }
}

// A temporary file standing in for a terminal's input or output.
struct TempStream {
  std::FILE* f = std::tmpfile();
  ~TempStream() { std::fclose(f); }
  std::string Read() {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) s += static_cast<char>(c);
    return s;
  }
  void Write(const char* s) {
    std::fputs(s, f);
    std::fflush(f);
    std::rewind(f);
  }
};

TEST(TerminalDriver, MessagesGoToStandardErrorWithTheProductName) {
  TempStream out, in;
  CTerminalUiDriver t(out.f, in.f, false, false);
  EXPECT_EQ(t.ShowMessageBox(nullptr, CString(u"Can't get the application object."), CString(u"Quillgrid"), MB_OK), IDOK);
  EXPECT_EQ(t.ShowMessageBox(nullptr, CString(u"Unknown Error: 1, -1, 0, 0"), CString(u"Error"), MB_OK), IDOK);
  EXPECT_EQ(out.Read(),
            "Quillgrid: Can't get the application object.\n"
            "Quillgrid: Error: Unknown Error: 1, -1, 0, 0\n");
}

TEST(TerminalDriver, ChoicesWithoutATerminalTakeTheConfiguredAnswer) {
  TempStream out, in;
  CTerminalUiDriver t(out.f, in.f, false, false);
  EXPECT_EQ(t.ShowMessageBox(nullptr, CString(u"Go on?"), CString(u"Quillgrid"), MB_YESNO | MB_DEFBUTTON2), IDNO);
  t.SetDefaultAnswer(IDYES);
  EXPECT_EQ(t.ShowMessageBox(nullptr, CString(u"Go on?"), CString(u"Quillgrid"), MB_YESNO | MB_DEFBUTTON2), IDYES);
  EXPECT_EQ(out.Read(), "Quillgrid: Go on?\nQuillgrid: answered No\nQuillgrid: Go on?\nQuillgrid: answered Yes\n");
}

TEST(TerminalDriver, ChoicesOnATerminalAreAsked) {
  TempStream out, in;
  in.Write("maybe\nn\n\nYES\n");
  CTerminalUiDriver t(out.f, in.f, false, true);
  EXPECT_EQ(t.ShowMessageBox(nullptr, CString(u"Check in?"), CString(u"Quillgrid"), MB_YESNOCANCEL), IDNO);
  EXPECT_EQ(t.ShowMessageBox(nullptr, CString(u"Check in?"), CString(u"Quillgrid"), MB_YESNOCANCEL), IDYES);  // empty: default
  EXPECT_EQ(t.ShowMessageBox(nullptr, CString(u"Check in?"), CString(u"Quillgrid"), MB_OKCANCEL), IDCANCEL);  // "YES" is no button, then end of input
  const std::string o = out.Read();
  EXPECT_NE(o.find("Yes/No/Cancel? "), std::string::npos);
  EXPECT_NE(o.find("OK/Cancel? "), std::string::npos);
}

TEST(TerminalDriver, ProgressBarDrawnOnlyOnATerminalAndClearedAtTheEnd) {
  for (bool terminal : {true, false}) {
    TempStream out, in;
    CTerminalUiDriver t(out.f, in.f, terminal, false);
    CUiDriverGuard installed(t);
    {
      CWnd dlg;
      dlg.CreateModelWindow(u"#32770", u"");
      CStatic text;
      text.CreateControl(u"Static", u"Reading the Excel data...", WS_VISIBLE, 0, 0, 1, 1, &dlg, 219);
      CProgressCtrl bar;
      bar.CreateControl(u"msctls_progress32", u"", WS_VISIBLE, 0, 0, 1, 1, &dlg, 201);
      dlg.ShowWindow(SW_SHOW);
      text.SetWindowText(u"Table Size: 2 rows X 2 columns");
      bar.SetRange32(0, 4);
      bar.SetStep(1);
      for (int i = 0; i < 4; ++i) bar.StepIt();
      dlg.DestroyWindow();
    }
    const std::string o = out.Read();
    if (!terminal) {
      EXPECT_EQ(o, "");
      continue;
    }
    EXPECT_NE(o.find("Table Size: 2 rows X 2 columns [-------"), std::string::npos) << o;
    EXPECT_NE(o.find("  0%"), std::string::npos);
    EXPECT_NE(o.find(" 50%"), std::string::npos);
    EXPECT_NE(o.find("100%"), std::string::npos);
    EXPECT_EQ(o.substr(o.size() - 4), "\r\x1b[K");  // the line is cleared when the window closes
  }
}

TEST(TerminalDriver, ModalDialogsAndChoosersCannotRunWithoutAPerson) {
  TempStream out, in;
  CTerminalUiDriver t(out.f, in.f, false, false);
  FileChooserRequest file;
  EXPECT_FALSE(t.ChooseFile(file));
  FolderChooserRequest folder;
  EXPECT_FALSE(t.ChooseFolder(folder));

  TempStream out2, in2;
  in2.Write("/tmp/options\n");
  CTerminalUiDriver asked(out2.f, in2.f, false, true);
  FileChooserRequest save;
  save.save = true;
  save.defaultExt = u"opt";
  ASSERT_TRUE(asked.ChooseFile(save));
  EXPECT_EQ(save.path, u"/tmp/options.opt");
}

}  // namespace
