// CSignalDialog: the add-in's hidden link window. The companion finds it by its caption and asks
// it for imports; the add-in sends the companion, through it, the size of each table, one record
// per cell and shape, and its two signals. Every send is synchronous: it returns when the
// companion's window has handled the message.
#pragma once

#include "link/messages.h"
#include "platform/mfc/dialog.h"

// The dialog template of the hidden window; its caption is kAddinWindowCaption.
inline constexpr const WCHAR* kSignalDialogTemplate = u"IDD_1BB651A6_7851_4B35_88D0_5E157812D3A4";

// What the hidden window hands the companion's import requests to: the add-in.
class IImportRequestHandler {
 public:
  // Runs one import (whole sheet, or the selection when bSelectedRange) and returns its result.
  virtual LONG RunImport(BOOL bSelectedRange) = 0;

 protected:
  ~IImportRequestHandler() = default;
};

class CSignalDialog : public CDialog {
 public:
  explicit CSignalDialog(IImportRequestHandler* handler, CWnd* parent = nullptr);

  // Creates the window, modeless and without parent, from the template.
  BOOL Create();

  // Looks for the companion's top-level window by its exact caption; stores the handle (null
  // when there is none) and returns whether one was found.
  BOOL FindCompanion();
  // Finds the companion afresh and sends it WM_TABLE_SIZE (rows, columns) when found. FALSE when
  // the companion answered that it is busy with another add-in's import (kCompanionBusy).
  BOOL NotifyCompanion(WPARAM wParam, LPARAM lParam);
  // Sends WM_COMPANION_SIGNAL with the code to the window found last; no new search. FALSE when
  // the companion answered kCompanionBusy: it holds no import of this add-in (for IMPORT_DONE:
  // it dropped this one before it ended, so nothing is drawn).
  BOOL SignalCompanion(LPARAM code);
  // Sends one record as WM_COPYDATA to the window found last. FALSE when none was found.
  BOOL SendToCompanion(const void* record, DWORD size);

  BOOL OnInitDialog() override;
  // WM_IMPORT_REQUEST: runs an import (lParam: the selected-range flag) and returns its result.
  LRESULT OnImportRequest(WPARAM wParam, LPARAM lParam);

  HWND m_hCompanion = nullptr;                  // the companion window found last
  IImportRequestHandler* m_pHandler = nullptr;  // runs the requested imports; not owned

  DECLARE_MESSAGE_MAP()
};
