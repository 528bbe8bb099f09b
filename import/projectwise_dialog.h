// CQuillgridPWConfirmDialog: what happens to the server copy of a workbook managed on a
// ProjectWise datasource before it is imported. Dialog 215: the document's line and four buttons,
// Check In (the OK command), Update Server Copy, Free and Cancel.
#pragma once

#include "platform/mfc/dialog.h"

class CQuillgridPWConfirmDialog : public CDialog {
 public:
  // The choices, as m_nChoice holds them.
  static constexpr int kCheckIn = 1009;
  static constexpr int kUpdateServerCopy = 1010;
  static constexpr int kFree = 1012;
  static constexpr int kCancel = 1013;  // Cancel, or the dialog closed

  explicit CQuillgridPWConfirmDialog(CWnd* parent = nullptr);

  void DoDataExchange(CDataExchange* pDX) override;
  // Check In.
  void OnOK() override;
  void OnUpdateServerCopy();
  void OnFree();

  CString m_strDocument;      // the line shown (control 219): "Document: <workbook name>"
  int m_nChoice = kCancel;    // the button pressed

  DECLARE_MESSAGE_MAP()
};
