// CDialog and the basic dialog data exchange.
//
// A dialog is built from its template (resources.h) in the current resource module and
// language: its caption, size, styles and one control object per template control.
//  - Modal (DoModal): the dialog exists in the model only. After OnInitDialog the UI driver
//    runs it (a script in tests, the terminal on the command line) until EndDialog; the window
//    is then destroyed and DoModal returns the EndDialog result (-1 when the template is
//    missing).
//  - Modeless (Create): the dialog also gets a real top-level window with the template's
//    caption, so that other processes find it by caption; messages sent to that window go
//    through the dialog's message map. The window is shown when the template has WS_VISIBLE.
//    Create is defined apart (dialog_create.cpp): only programs that create modeless dialogs
//    link the window API.
// IDOK and IDCANCEL commands (buttons, Enter, Esc) call OnOK and OnCancel; WM_CLOSE calls
// OnCancel. OnOK runs UpdateData(TRUE) and ends the dialog with IDOK only when that succeeds.
#pragma once

#include "platform/mfc/controls.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/wnd.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
  // Abandons the exchange: UpdateData returns FALSE (the control of m_idLastControl is the one
  // a person is sent back to).
  [[noreturn]] void Fail();
  // Records the control that the next exchange and validation concern.
  void PrepareCtrl(int id) { m_idLastControl = id; }
  void PrepareEditCtrl(int id) { m_idLastControl = id; }

  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
  int m_idLastControl = 0;
};

// Binds a member control object to the dialog's control id (the first exchange only).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Text of a control <-> a CString.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
// Check state of a button <-> BST_* value.
void DDX_Check(CDataExchange* pDX, int id, int& value);

// Numbers in edit controls (data_exchange.cpp). Shown as "%d" and, for doubles, "%.15g" in the
// "C" locale. Taken back with white space allowed around the number; anything else, an empty
// field or a number out of the type's range shows the framework's message ("Please enter an
// integer." or "Please enter a number.") and fails the exchange.
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Text(CDataExchange* pDX, int id, double& value);
// The checked radio button of the group starting at id <-> its index in the group (-1: none).
void DDX_Radio(CDataExchange* pDX, int id, int& value);
// The selected item of a combo box <-> its index (-1: none).
void DDX_CBIndex(CDataExchange* pDX, int id, int& value);
// The text of a combo box <-> a CString (a drop-down list selects the first item that starts
// with the text).
void DDX_CBString(CDataExchange* pDX, int id, CString& value);
// Validations, after the DDX of their control; on saving only. Out of range shows "Please enter
// an integer between %1 and %2." / "Please enter a number between %1 and %2." / "Please enter
// no more than %1 characters." and fails.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minValue, UINT maxValue);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minValue, double maxValue);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int count);

namespace mfc {

// The parsers of the numeric exchange: false for text that is not one number of the type.
bool ParseDialogInt(const CString& text, long long minValue, long long maxValue, long long& value);
bool ParseDialogDouble(const CString& text, double& value);
// How the numeric exchange shows a double ("%.15g").
CString FormatDialogDouble(double value);

}  // namespace mfc

class CDialog : public CWnd {
 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(LPCWSTR templateName, CWnd* parent = nullptr);
  ~CDialog() override;

  // Modeless: builds the dialog and its real window. FALSE when the template is missing or
  // the window cannot be created (nothing is left created then).
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL Create(LPCWSTR templateName, CWnd* parent = nullptr);
  // Modal, through the UI driver.
  virtual INT_PTR DoModal();
  // Ends a modal dialog with result (a modeless one is hidden).
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* pDX) { (void)pDX; }
  // Runs DoDataExchange; FALSE when an exchange failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  bool IsModal() const { return m_bModal; }
  bool IsEnded() const { return m_bEnded; }
  INT_PTR GetEndResult() const { return m_nResult; }
  const mfc::ResourceName& GetTemplateName() const { return m_templateName; }
  // The template the dialog was built from (null before it is built).
  const mfc::DialogTemplate* GetTemplate() const { return m_pTemplate; }

 protected:
  // Finds the template; null (and a debugger message) when it is missing.
  const mfc::DialogTemplate* FindTemplate() const;
  // Gives the dialog the template's caption, size and styles, under owner.
  void ApplyTemplate(const mfc::DialogTemplate& t, CWnd* owner);
  // Creates the controls of the template as children.
  void CreateTemplateControls(const mfc::DialogTemplate& t);
  // The modal run of a built dialog: WM_INITDIALOG, then (unless that ended it) shown and run
  // through the UI driver; then the window is destroyed and the dialog is no longer modal.
  // Returns the end result.
  INT_PTR RunModalBuilt();

  LRESULT HandleInitDialog(WPARAM, LPARAM);
  LRESULT HandleClose(WPARAM, LPARAM);

  mfc::ResourceName m_templateName;
  CWnd* m_pParentWnd = nullptr;
  const mfc::DialogTemplate* m_pTemplate = nullptr;
  bool m_bModal = false;
  bool m_bEnded = false;
  INT_PTR m_nResult = 0;

  DECLARE_MESSAGE_MAP()
};
