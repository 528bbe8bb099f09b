// CProgressDialog: the modeless progress window of an import. The readers drive it as an
// IImportProgress: a text line ("Table Size: %d rows X %d columns") and a smooth bar stepped once
// per cell (or per shape).
#pragma once

#include <memory>

#include "link/import_context.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"

inline constexpr const WCHAR* kProgressDialogTemplate = u"IDD_877DD189_4E3A_4AAB_AFAA_6A3F3478573F";
inline constexpr int IDC_IMPORT_PROGRESS = 201;
inline constexpr int IDC_IMPORT_TEXT = 219;

class CProgressDialog : public CDialog, public IImportProgress {
 public:
  CProgressDialog();
  // Destroys the window, if it is still there, before its controls.
  ~CProgressDialog() override;

  // Creates the window, modeless and without parent, centred on the screen.
  BOOL Create();

  // IImportProgress.
  void SetText(const CString& text) override;
  void SetTotal(int total) override;
  void StepIt() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  CProgressCtrl m_progress;  // id 201
  CStatic m_text;            // id 219
};

// A new progress window, created and shown.
std::unique_ptr<CProgressDialog> OpenProgressDialog();
