/*
 * Turns message boxes, dialogs, choosers and progress events into text on m_out and reads the
 * answers from m_in. Questions go through AskLine, which tells end of input apart from an empty
 * answer, so its callers can choose their own fallback. The progress callbacks share m_barWindow
 * and m_lastPercent, which record the line now drawn. ShowMessageBox and RunModal first call
 * ClearLine, so their text starts on an empty line and the next progress event draws the bar
 * afresh.
 */
#include "platform/mfc/terminal_driver.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/msgbox.h"

namespace {

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, and bytes of a UTF-8 sequence
  // can be negative as char, hence the inner cast.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The label of a window's progress line: its caption, or the text of its first static control.
CString LabelOf(CWnd& top) {
  // A non-empty static text wins over the caption, which is the fallback when no child qualifies.
  for (CWnd* c : top.GetChildren())
    if (c->State().className.CompareNoCase(u"Static") == 0 && !c->GetWindowText().IsEmpty()) return c->GetWindowText();
  return top.GetWindowText();
}

}  // namespace

CTerminalUiDriver::CTerminalUiDriver()
    : CTerminalUiDriver(stderr, stdin, isatty(STDERR_FILENO) == 1, isatty(STDIN_FILENO) == 1) {}

CTerminalUiDriver::CTerminalUiDriver(std::FILE* out, std::FILE* in, bool outIsTerminal, bool inIsTerminal)
    : m_out(out), m_in(in), m_outIsTerminal(outIsTerminal), m_inIsTerminal(inIsTerminal) {}

bool CTerminalUiDriver::AskLine(const CString& prompt, CString& answer) {
  std::fputs(prompt.ToUtf8().c_str(), m_out);
  // The prompt ends without a newline, so a buffered stream could hold it back while the read
  // below waits.
  std::fflush(m_out);
  std::string line;
  for (int c = std::fgetc(m_in); c != EOF && c != '\n'; c = std::fgetc(m_in)) line += static_cast<char>(c);
  // Only an end of input with nothing read is a failure: "yes" without a final newline still
  // counts as a line.
  if (line.empty() && std::feof(m_in)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  answer = CString(line.c_str());
  return true;
}

int CTerminalUiDriver::ShowMessageBox(HWND, const CString& text, const CString& caption, UINT type) {
  ClearLine();
  CString head(u"Quillgrid: ");
  if (!caption.IsEmpty() && caption != u"Quillgrid") head += caption + u": ";
  std::string line = (head + text).ToUtf8();
  if (line.empty() || line.back() != '\n') line += '\n';
  std::fputs(line.c_str(), m_out);
  const auto buttons = mfc::MessageBoxButtons(type);
  // With one button there is nothing to choose, so its result is returned without reading input,
  // terminal or not.
  if (buttons.size() == 1) {
    std::fflush(m_out);
    return buttons[0];
  }
  if (!m_inIsTerminal) {
    const int answer = m_defaultAnswer ? m_defaultAnswer : mfc::MessageBoxDefault(type);
    std::fprintf(m_out, "Quillgrid: answered %s\n", mfc::MessageBoxButtonLabel(answer));
    std::fflush(m_out);
    return answer;
  }
  CString prompt;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    prompt += CString(mfc::MessageBoxButtonLabel(buttons[i]));
    prompt += i + 1 < buttons.size() ? u"/" : u"? ";
  }
  for (;;) {
    CString answer;
    if (!AskLine(prompt, answer)) {
      // End of input acts like closing the box; a close result of 0 falls back to the default
      // button. Asking again would loop forever.
      const int close = mfc::MessageBoxCloseResult(type);
      return close ? close : mfc::MessageBoxDefault(type);
    }
    answer.Trim();
    if (answer.IsEmpty()) return mfc::MessageBoxDefault(type);
    const std::string a = Lower(answer.ToUtf8());
    for (int b : buttons) {
      const std::string label = Lower(mfc::MessageBoxButtonLabel(b));
      // Labels Yes and No accept "yes", "Y" or "n". If two labels share an initial, the first in
      // button order wins. Anything else repeats the prompt.
      if (a == label || (a.size() == 1 && a[0] == label[0])) return b;
    }
  }
}

INT_PTR CTerminalUiDriver::RunModal(CDialog& dialog) {
  ClearLine();
  std::fprintf(m_out, "Quillgrid: the dialog \"%s\" cannot be shown here\n", dialog.GetWindowText().ToUtf8().c_str());
  std::fflush(m_out);
  return m_dialogResult;
}

bool CTerminalUiDriver::ChooseFile(FileChooserRequest& request) {
  if (!m_inIsTerminal) return false;
  CString answer;
  const CString prompt = CString(request.save ? u"Save to file: " : u"Open file: ");
  if (!AskLine(prompt, answer)) return false;
  answer.Trim();
  if (answer.IsEmpty()) return false;
  // ReverseFind gives -1 when nothing is found. "out" compares -1 <= -1 and gets the extension,
  // "a.b/out" compares 1 <= 3 and gets it too, "out.csv" compares 3 <= -1 and stays.
  if (!request.defaultExt.IsEmpty() && answer.ReverseFind(u'.') <= answer.ReverseFind(u'/'))
    answer += u"." + request.defaultExt;
  request.path = answer;
  return true;
}

bool CTerminalUiDriver::ChooseFolder(FolderChooserRequest& request) {
  if (!m_inIsTerminal) return false;
  CString answer;
  if (!AskLine(CString(u"Folder: "), answer)) return false;
  answer.Trim();
  if (answer.IsEmpty()) return false;
  request.path = answer;
  return true;
}

void CTerminalUiDriver::Redraw(CWnd& top, int percent) {
  constexpr int kWidth = 30;
  // Needs percent in 0..100, otherwise one of the two lengths below goes negative and its cast
  // becomes huge. 50 gives 15 of 30 marks.
  const int filled = percent * kWidth / 100;
  std::string label = LabelOf(top).ToUtf8();
  if (label.size() > 40) label = label.substr(0, 37) + "...";
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar += std::string(static_cast<std::size_t>(kWidth - filled), '-');
  // Erasing before writing removes the tail of a longer old line; without a newline the next
  // redraw lands on the same line.
  std::fprintf(m_out, "\r\x1b[K%s [%s] %3d%%", label.c_str(), bar.c_str(), percent);
  std::fflush(m_out);
}

void CTerminalUiDriver::ClearLine() {
  if (m_barWindow && m_outIsTerminal) {
    std::fputs("\r\x1b[K", m_out);
    std::fflush(m_out);
  }
  m_barWindow = nullptr;
  // -1 equals no clamped percentage, so the next bar is drawn even at 0.
  m_lastPercent = -1;
}

void CTerminalUiDriver::OnProgress(CProgressCtrl& bar) {
  if (!m_outIsTerminal) return;
  CWnd* top = bar.GetTopLevelParent();
  if (!top || !top->IsWindowVisible()) return;
  int lower = 0, upper = 0;
  bar.GetRange(lower, upper);
  const long long span = static_cast<long long>(upper) - lower;
  // An empty range counts as finished, which also avoids dividing by zero. The 64-bit arithmetic
  // keeps the difference and the product by 100 from overflowing int. Position 2 in 0..3 gives 200
  // / 3 = 66.
  const int percent = span <= 0 ? 100 : static_cast<int>((static_cast<long long>(bar.GetPos()) - lower) * 100 / span);
  // Over a range of 1000 with steps of 1, this lets only every tenth step reach the terminal.
  if (top == m_barWindow && percent == m_lastPercent) return;
  m_barWindow = top;
  m_lastPercent = std::clamp(percent, 0, 100);
  Redraw(*top, m_lastPercent);
}

void CTerminalUiDriver::OnTextChanged(CWnd& control) {
  CWnd* top = control.GetTopLevelParent();
  // The label may come from a static control inside the window, so a text change there redraws the
  // bar at its stored percentage.
  if (m_outIsTerminal && top && top == m_barWindow) Redraw(*top, m_lastPercent);
}

void CTerminalUiDriver::OnWindowClosed(CWnd& window) {
  if (&window == m_barWindow) ClearLine();
}
