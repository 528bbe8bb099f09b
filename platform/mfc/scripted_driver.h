// The UI driver of tests: a queue of scripted actions, and a record of everything shown.
//
//   CScriptedUiDriver ui;
//   CUiDriverGuard installed(ui);
//   ui.Type(IDC_NAME, u"abc").Click(IDC_ENABLE).PressOk();   // for the next modal dialog
//   ui.Answer(IDYES);                                        // for the next message box
//
// Actions are taken in order by whatever comes: a message box takes the next Answer; a modal
// dialog takes the dialog actions (Type, Click, Check, Select, SelectPage, Do) until it has
// ended; a file or folder chooser takes the next Choose... action; a popup menu takes the next
// ChooseMenu or CancelMenu. In a property sheet, control ids are looked for among the sheet's own
// children, then on the active page; the notification goes to the control's parent. When the next action does not fit what came
// (or there is none), the driver records a problem, answers as a person pressing Esc would
// (IDCANCEL, or the default button of a box without Cancel; a dialog still open ends with
// IDCANCEL; a chooser is cancelled) and goes on. Tests assert Problems() is empty.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/resources.h"
#include "platform/mfc/uidriver.h"

class CScriptedUiDriver : public IUiDriver {
 public:
  struct MessageBoxRecord {
    CString text;
    CString caption;
    UINT type = 0;
    int result = 0;
  };
  struct DialogRecord {
    CString caption;
    mfc::ResourceName templateName;
    INT_PTR result = 0;
  };
  struct ProgressRecord {
    int id = 0;
    int lower = 0;
    int upper = 0;
    int pos = 0;
  };
  struct TextRecord {
    int id = 0;       // the control id (0 for the window itself)
    CString text;
  };
  struct MenuRecord {
    std::vector<CString> texts;  // the items' texts
    UINT result = 0;
  };
  struct ChooserRecord {
    bool folder = false;
    bool save = false;
    CString title;
    CString initialFolder;
    CString result;   // empty when cancelled
  };

  // ---- script
  CScriptedUiDriver& Answer(int result);
  CScriptedUiDriver& Type(int id, CString text);        // sets the text, sends EN_CHANGE
  CScriptedUiDriver& Click(int id);                     // a user's click: BN_CLICKED
  CScriptedUiDriver& Check(int id, int state);          // sets the check, sends BN_CLICKED
  CScriptedUiDriver& Select(int id, int index);         // selects an item, sends CBN_SELCHANGE
  CScriptedUiDriver& SelectPage(int index);             // a property sheet's tab
  CScriptedUiDriver& ChooseMenu(UINT command);          // for the next popup menu
  CScriptedUiDriver& CancelMenu();
  CScriptedUiDriver& PressOk() { return Click(IDOK); }
  CScriptedUiDriver& PressCancel() { return Click(IDCANCEL); }
  CScriptedUiDriver& Do(std::function<void(CDialog&)> action);
  CScriptedUiDriver& ChooseFile(CString path);
  CScriptedUiDriver& ChooseFolder(CString path);
  CScriptedUiDriver& CancelChooser();
  std::size_t PendingActions() const { return m_actions.size() - m_next; }

  // ---- record
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return m_boxes; }
  const std::vector<DialogRecord>& Dialogs() const { return m_dialogs; }
  const std::vector<ProgressRecord>& Progress() const { return m_progress; }
  const std::vector<TextRecord>& Texts() const { return m_texts; }
  const std::vector<CString>& WindowsShown() const { return m_shown; }   // captions
  const std::vector<CString>& WindowsClosed() const { return m_closed; }
  const std::vector<ChooserRecord>& Choosers() const { return m_choosers; }
  const std::vector<MenuRecord>& Menus() const { return m_menus; }
  const std::vector<std::string>& Problems() const { return m_problems; }

  // ---- IUiDriver
  int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type) override;
  INT_PTR RunModal(CDialog& dialog) override;
  bool ChooseFile(FileChooserRequest& request) override;
  bool ChooseFolder(FolderChooserRequest& request) override;
  UINT TrackPopupMenu(const CMenu& menu, UINT flags, int x, int y, CWnd* owner) override;
  void OnWindowShown(CWnd& window) override;
  void OnWindowClosed(CWnd& window) override;
  void OnTextChanged(CWnd& control) override;
  void OnProgress(CProgressCtrl& bar) override;

 private:
  enum class Kind { Answer, Type, Click, Check, Select, SelectPage, Do, ChooseFile, ChooseFolder, CancelChooser, ChooseMenu, CancelMenu };
  struct Action {
    Kind kind;
    int id = 0;
    int value = 0;
    CString text;
    std::function<void(CDialog&)> fn;
  };
  static bool IsDialogAction(Kind k) {
    return k == Kind::Type || k == Kind::Click || k == Kind::Check || k == Kind::Select || k == Kind::SelectPage || k == Kind::Do;
  }
  std::string Describe(const Action& a) const;
  void Perform(CDialog& dialog, const Action& a);
  CScriptedUiDriver& Push(Action a);

  std::vector<Action> m_actions;
  std::size_t m_next = 0;
  std::vector<MessageBoxRecord> m_boxes;
  std::vector<DialogRecord> m_dialogs;
  std::vector<ProgressRecord> m_progress;
  std::vector<TextRecord> m_texts;
  std::vector<CString> m_shown;
  std::vector<CString> m_closed;
  std::vector<ChooserRecord> m_choosers;
  std::vector<MenuRecord> m_menus;
  std::vector<std::string> m_problems;
};
