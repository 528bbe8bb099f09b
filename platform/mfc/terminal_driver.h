// The UI driver of the command line.
//
// Message boxes go to standard error as "Quillgrid: <text>" (with the caption after the name
// when it is another one). A box with a choice (Yes/No, OK/Cancel, ...) asks on the terminal
// when standard input is one, and otherwise takes the configured answer (by default the box's
// default button). Modal dialogs cannot be run here: they end with the configured dialog
// result (IDCANCEL unless set), and a line says so. File and folder choosers ask for a path
// on an interactive terminal and are cancelled otherwise. A progress bar in a shown window is
// drawn on standard error, only when standard error is a terminal: one line, redrawn when the
// percentage changes, with the window's text as its label, and cleared when the window closes.
#pragma once

#include <cstdio>

#include "platform/mfc/uidriver.h"

class CTerminalUiDriver : public IUiDriver {
 public:
  // Streams and whether they are terminals (detected with isatty when not given).
  CTerminalUiDriver();
  CTerminalUiDriver(std::FILE* out, std::FILE* in, bool outIsTerminal, bool inIsTerminal);

  // The answer to boxes with a choice when nobody can be asked; 0: the box's default button.
  void SetDefaultAnswer(int result) { m_defaultAnswer = result; }
  // The result of modal dialogs.
  void SetDialogResult(INT_PTR result) { m_dialogResult = result; }

  int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type) override;
  INT_PTR RunModal(CDialog& dialog) override;
  bool ChooseFile(FileChooserRequest& request) override;
  bool ChooseFolder(FolderChooserRequest& request) override;
  void OnWindowClosed(CWnd& window) override;
  void OnTextChanged(CWnd& control) override;
  void OnProgress(CProgressCtrl& bar) override;

 private:
  bool AskLine(const CString& prompt, CString& answer);
  void Redraw(CWnd& top, int percent);
  void ClearLine();

  std::FILE* m_out;
  std::FILE* m_in;
  bool m_outIsTerminal;
  bool m_inIsTerminal;
  int m_defaultAnswer = 0;
  INT_PTR m_dialogResult = 2;  // IDCANCEL
  CWnd* m_barWindow = nullptr;  // the window whose bar is drawn
  int m_lastPercent = -1;
};
