/*
 * Stands in for a person at the UI by playing back a queue of actions and keeping a record of what
 * was shown. The script methods append to m_actions, and the IUiDriver calls consume it through
 * the shared cursor m_next. That cursor is also shared by nested calls: a message box raised by a
 * click inside RunModal takes its Answer from the same queue, so actions must be queued in the
 * order in which the UI asks for them. An action of the wrong kind is reported in m_problems and
 * stays in the queue for a later call, while a fitting one is consumed even when it cannot be
 * carried out.
 */
#include "platform/mfc/scripted_driver.h"

#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/propsheet.h"

namespace {

// The control a person means by id: one of the dialog's own, else one of its visible child
// dialog's (a property sheet's active page).
CWnd* FindUserControl(CDialog& dialog, int id) {
  // The dialog's own control wins over one with the same id on a page.
  if (CWnd* c = dialog.GetDlgItem(id)) return c;
  for (CWnd* child : dialog.GetChildren()) {
    // Hidden child dialogs are skipped, so an id used on several pages resolves to the page now
    // showing.
    if (!dynamic_cast<CDialog*>(child) || !child->IsWindowVisible()) continue;
    if (CWnd* c = child->GetDlgItem(id)) return c;
  }
  return nullptr;
}

}  // namespace

// Appends without touching m_next, so a script can be extended after earlier actions have run,
// even from inside a Do callback.
CScriptedUiDriver& CScriptedUiDriver::Push(Action a) {
  m_actions.push_back(std::move(a));
  return *this;
}

// The initializers follow the field order of Action: kind, id, value, text, fn. An answer, check
// state, item index, page index or menu command all travel in value.
CScriptedUiDriver& CScriptedUiDriver::Answer(int result) { return Push({Kind::Answer, 0, result, {}, {}}); }
CScriptedUiDriver& CScriptedUiDriver::Type(int id, CString text) { return Push({Kind::Type, id, 0, std::move(text), {}}); }
CScriptedUiDriver& CScriptedUiDriver::Click(int id) { return Push({Kind::Click, id, 0, {}, {}}); }
CScriptedUiDriver& CScriptedUiDriver::Check(int id, int state) { return Push({Kind::Check, id, state, {}, {}}); }
CScriptedUiDriver& CScriptedUiDriver::Select(int id, int index) { return Push({Kind::Select, id, index, {}, {}}); }
CScriptedUiDriver& CScriptedUiDriver::SelectPage(int index) { return Push({Kind::SelectPage, 0, index, {}, {}}); }
CScriptedUiDriver& CScriptedUiDriver::ChooseMenu(UINT command) { return Push({Kind::ChooseMenu, 0, static_cast<int>(command), {}, {}}); }
CScriptedUiDriver& CScriptedUiDriver::CancelMenu() { return Push({Kind::CancelMenu, 0, 0, {}, {}}); }
CScriptedUiDriver& CScriptedUiDriver::Do(std::function<void(CDialog&)> fn) { return Push({Kind::Do, 0, 0, {}, std::move(fn)}); }
CScriptedUiDriver& CScriptedUiDriver::ChooseFile(CString path) { return Push({Kind::ChooseFile, 0, 0, std::move(path), {}}); }
CScriptedUiDriver& CScriptedUiDriver::ChooseFolder(CString path) { return Push({Kind::ChooseFolder, 0, 0, std::move(path), {}}); }
CScriptedUiDriver& CScriptedUiDriver::CancelChooser() { return Push({Kind::CancelChooser, 0, 0, {}, {}}); }

std::string CScriptedUiDriver::Describe(const Action& a) const {
  switch (a.kind) {
    case Kind::Answer: return std::string("Answer(") + mfc::MessageBoxButtonLabel(a.value) + ")";
    case Kind::Type: return "Type(" + std::to_string(a.id) + ", \"" + a.text.ToUtf8() + "\")";
    case Kind::Click: return "Click(" + std::to_string(a.id) + ")";
    case Kind::Check: return "Check(" + std::to_string(a.id) + ", " + std::to_string(a.value) + ")";
    case Kind::Select: return "Select(" + std::to_string(a.id) + ", " + std::to_string(a.value) + ")";
    case Kind::SelectPage: return "SelectPage(" + std::to_string(a.value) + ")";
    case Kind::ChooseMenu: return "ChooseMenu(" + std::to_string(a.value) + ")";
    case Kind::CancelMenu: return "CancelMenu()";
    case Kind::Do: return "Do(...)";
    case Kind::ChooseFile: return "ChooseFile(\"" + a.text.ToUtf8() + "\")";
    case Kind::ChooseFolder: return "ChooseFolder(\"" + a.text.ToUtf8() + "\")";
    case Kind::CancelChooser: return "CancelChooser()";
  }
  // Reached only when kind holds none of the enumerators, since the switch returns for each of
  // them.
  return "?";
}

// Takes the next Answer if there is one and records the box in either case, so MessageBoxes() also
// lists boxes the script did not expect.
int CScriptedUiDriver::ShowMessageBox(HWND, const CString& text, const CString& caption, UINT type) {
  MessageBoxRecord r{text, caption, type, 0};
  const auto buttons = mfc::MessageBoxButtons(type);
  if (m_next < m_actions.size() && m_actions[m_next].kind == Kind::Answer) {
    const int answer = m_actions[m_next++].value;
    bool offered = false;
    for (int b : buttons) offered = offered || b == answer;
    // An answer the box does not offer is reported but still returned. For example, Answer(IDYES)
    // for a box with only an OK button adds a problem, and the caller gets IDYES.
    if (!offered) m_problems.push_back("Answer(" + std::string(mfc::MessageBoxButtonLabel(answer)) +
                                       ") is not a button of the message box \"" + text.ToUtf8() + "\"");
    r.result = answer;
  } else {
    // m_next is not advanced here: a Click waiting in the queue stays there for the dialog it was
    // meant for.
    m_problems.push_back("message box \"" + text.ToUtf8() + "\" came, but the next action is " +
                         (m_next < m_actions.size() ? Describe(m_actions[m_next]) : std::string("none")));
    // A close result of 0 means that the box has no result for being closed, so the default button
    // is used.
    const int close = mfc::MessageBoxCloseResult(type);
    r.result = close ? close : mfc::MessageBoxDefault(type);
  }
  m_boxes.push_back(r);
  return r.result;
}

// Carries out one action that RunModal has already taken from the queue. Do and SelectPage come
// first because they name no control; the rest must find a control that a person could use. A
// failure adds a problem and returns, leaving the dialog open for the next action.
void CScriptedUiDriver::Perform(CDialog& dialog, const Action& a) {
  if (a.kind == Kind::Do) {
    a.fn(dialog);
    return;
  }
  if (a.kind == Kind::SelectPage) {
    auto* sheet = dynamic_cast<CPropertySheet*>(&dialog);
    if (!sheet || !sheet->GetPage(a.value)) {
      m_problems.push_back(Describe(a) + ": no such page");
      return;
    }
    sheet->SetActivePage(a.value);  // a page that refuses to be left keeps the sheet where it is
    return;
  }
  CWnd* control = FindUserControl(dialog, a.id);
  // OK and Cancel are commands as well as buttons, so clicking them works in a dialog that has no
  // such control; control is then null below.
  const bool standardCommand = a.kind == Kind::Click && (a.id == IDOK || a.id == IDCANCEL);
  if (!control && !standardCommand) {
    m_problems.push_back(Describe(a) + ": the dialog \"" + dialog.GetWindowText().ToUtf8() + "\" has no control " +
                         std::to_string(a.id));
    return;
  }
  if (control && (!control->IsWindowVisible() || !control->IsWindowEnabled())) {
    // A person cannot reach a hidden or disabled control (Enter and Esc still work).
    if (!standardCommand) {
      m_problems.push_back(Describe(a) + ": control " + std::to_string(a.id) + " is " +
                           (!control->IsWindowVisible() ? "hidden" : "disabled"));
      return;
    }
    // Of the two standard commands only a disabled OK is refused. A hidden but enabled OK, or a
    // hidden or disabled Cancel, still sends its command.
    if (a.id == IDOK && !control->IsWindowEnabled()) {
      m_problems.push_back(Describe(a) + ": the OK button is disabled");
      return;
    }
  }
  // The command id occupies the low 16 bits of WPARAM, so it is cut to a WORD first: -1 becomes
  // 0xFFFF.
  const WPARAM idWord = static_cast<WORD>(a.id);
  // A control on a property page notifies the page, not the sheet. Without a control, or without a
  // parent, the command goes to the dialog itself.
  CWnd& target = control && control->GetParent() ? *control->GetParent() : static_cast<CWnd&>(dialog);
  switch (a.kind) {
    case Kind::Type:
      // The text is set before the notification, so that a change handler reading the control sees
      // the new text.
      control->SetWindowText(a.text);
      target.SendMessage(WM_COMMAND, MAKEWPARAM(idWord, dynamic_cast<CComboBox*>(control) ? CBN_EDITCHANGE : EN_CHANGE), reinterpret_cast<LPARAM>(control->GetSafeHwnd()));
      break;
    case Kind::Click:
      if (control) {
        // Comes before WM_COMMAND, so whatever ApplyClick changes is in place when the handler
        // looks at the button.
        if (auto* b = dynamic_cast<CButton*>(control)) b->ApplyClick();
      }
      target.SendMessage(WM_COMMAND, MAKEWPARAM(idWord, BN_CLICKED),
                         control ? reinterpret_cast<LPARAM>(control->GetSafeHwnd()) : 0);
      break;
    case Kind::Check:
      // Sets the state outright instead of toggling it: Check(id, 1) on a box that is already
      // checked leaves it checked and still sends BN_CLICKED.
      control->MutableState().check = a.value;
      target.SendMessage(WM_COMMAND, MAKEWPARAM(idWord, BN_CLICKED), reinterpret_cast<LPARAM>(control->GetSafeHwnd()));
      break;
    case Kind::Select: {
      auto* list = dynamic_cast<CListModelWnd*>(control);
      // Valid indexes run from 0 to GetCount() - 1: with three items, 2 is selected and 3 is a
      // problem. A control that is not a list or combo box is reported in the same way.
      if (!list || a.value < 0 || a.value >= list->GetCount()) {
        m_problems.push_back(Describe(a) + ": no such item");
        return;
      }
      list->SetCurSel(a.value);
      const UINT code = dynamic_cast<CComboBox*>(control) ? CBN_SELCHANGE : LBN_SELCHANGE;
      target.SendMessage(WM_COMMAND, MAKEWPARAM(idWord, static_cast<WORD>(code)),
                         reinterpret_cast<LPARAM>(control->GetSafeHwnd()));
      break;
    }
    default:
      break;
  }
}

// Feeds dialog actions to the dialog until one of them ends it. A dialog that has already ended on
// entry takes none.
INT_PTR CScriptedUiDriver::RunModal(CDialog& dialog) {
  // The record is kept by index, not by reference, because an action may open another dialog that
  // grows m_dialogs. Records therefore stand in the order of opening, and an outer dialog's result
  // is filled in after the inner one's.
  const std::size_t record = m_dialogs.size();
  m_dialogs.push_back({dialog.GetWindowText(), dialog.GetTemplateName(), 0});
  while (!dialog.IsEnded()) {
    if (m_next >= m_actions.size() || !IsDialogAction(m_actions[m_next].kind)) {
      m_problems.push_back("dialog \"" + dialog.GetWindowText().ToUtf8() + "\" is still open, but the next action is " +
                           (m_next < m_actions.size() ? Describe(m_actions[m_next]) : std::string("none")));
      // Ends the dialog so that a script that has run out cannot loop forever. The action that did
      // not fit remains for whatever comes next.
      dialog.EndDialog(IDCANCEL);
      break;
    }
    // A copy, because the action may push more actions and reallocate m_actions while it runs.
    // m_next moves on before Perform so that nested UI calls see the following action.
    const Action a = m_actions[m_next++];
    Perform(dialog, a);
  }
  m_dialogs[record].result = dialog.GetEndResult();
  return dialog.GetEndResult();
}

// Returns true only when a path was scripted; otherwise request.path is left as the caller set it.
// CancelChooser is consumed, whereas an action of another kind, ChooseFolder included, is reported
// and left in the queue.
bool CScriptedUiDriver::ChooseFile(FileChooserRequest& request) {
  ChooserRecord r{false, request.save, request.title, request.initialFolder, {}};
  bool chosen = false;
  if (m_next < m_actions.size() && m_actions[m_next].kind == Kind::ChooseFile) {
    request.path = m_actions[m_next++].text;
    r.result = request.path;
    chosen = true;
  } else if (m_next < m_actions.size() && m_actions[m_next].kind == Kind::CancelChooser) {
    ++m_next;
  } else {
    m_problems.push_back("a file chooser came, but the next action is " +
                         (m_next < m_actions.size() ? Describe(m_actions[m_next]) : std::string("none")));
  }
  m_choosers.push_back(r);
  return chosen;
}

bool CScriptedUiDriver::ChooseFolder(FolderChooserRequest& request) {
  // The flags are folder = true and save = false, as a folder request carries no save mode.
  ChooserRecord r{true, false, request.title, request.initialFolder, {}};
  bool chosen = false;
  if (m_next < m_actions.size() && m_actions[m_next].kind == Kind::ChooseFolder) {
    request.path = m_actions[m_next++].text;
    r.result = request.path;
    chosen = true;
  } else if (m_next < m_actions.size() && m_actions[m_next].kind == Kind::CancelChooser) {
    ++m_next;
  } else {
    m_problems.push_back("a folder chooser came, but the next action is " +
                         (m_next < m_actions.size() ? Describe(m_actions[m_next]) : std::string("none")));
  }
  m_choosers.push_back(r);
  return chosen;
}

// Returns the scripted command as it stands, without looking for it in the menu, or 0 when the
// menu is cancelled or the next action does not fit. The item texts are recorded first, so a test
// can check what was offered.
UINT CScriptedUiDriver::TrackPopupMenu(const CMenu& menu, UINT, int, int, CWnd*) {
  MenuRecord r;
  for (const auto& item : menu.Items()) r.texts.emplace_back(item.text);
  if (m_next < m_actions.size() && m_actions[m_next].kind == Kind::ChooseMenu) {
    r.result = static_cast<UINT>(m_actions[m_next++].value);
  } else if (m_next < m_actions.size() && m_actions[m_next].kind == Kind::CancelMenu) {
    ++m_next;
  } else {
    m_problems.push_back("a popup menu came, but the next action is " +
                         (m_next < m_actions.size() ? Describe(m_actions[m_next]) : std::string("none")));
  }
  m_menus.push_back(r);
  return r.result;
}

// Stores the caption text, not the window, so the record remains usable after the window is gone.
void CScriptedUiDriver::OnWindowShown(CWnd& window) { m_shown.push_back(window.GetWindowText()); }

void CScriptedUiDriver::OnWindowClosed(CWnd& window) { m_closed.push_back(window.GetWindowText()); }

void CScriptedUiDriver::OnTextChanged(CWnd& control) {
  // The control id is asked for only when there is a parent; a top-level window is recorded as 0.
  m_texts.push_back({control.GetParent() ? control.GetDlgCtrlID() : 0, control.GetWindowText()});
}

void CScriptedUiDriver::OnProgress(CProgressCtrl& bar) {
  int lower = 0, upper = 0;
  bar.GetRange(lower, upper);
  // The range is stored with each position, because a position of 50 means half of 0..100 but a
  // quarter of 0..200.
  m_progress.push_back({bar.GetDlgCtrlID(), lower, upper, bar.GetPos()});
}
