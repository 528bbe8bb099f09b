// The add-in as Excel loads it, for the commands that play Excel (convert, import, help,
// ribbon): created by its ProgID, connected to the Excel stand-in, its ribbon read, its buttons
// pressed. Every message box the add-in shows meanwhile is counted: a command reports a failed
// import only that way (its methods return S_OK regardless).
#pragma once

#include <string>

#include "host/excel/host.h"
#include "platform/mfc/uidriver.h"

namespace qg_app {

// The ids of the add-in's ribbon buttons.
inline constexpr const char16_t* kFinishButton = u"Quillgrid_Finish";
inline constexpr const char16_t* kRangeImportButton = u"Quillgrid_RangeImport";
inline constexpr const char16_t* kHelpButton = u"Quillgrid_Help";

// An HRESULT for a message: the system's text and the code ("Unspecified error (0x80004005)"),
// or the code alone when there is no text.
std::string HResultText(HRESULT hr);

// Passes everything to the driver installed before it and counts the message boxes.
class CountingUiDriver : public IUiDriver {
 public:
  explicit CountingUiDriver(IUiDriver& inner) : m_inner(inner) {}
  int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT type) override {
    ++messageBoxes;
    return m_inner.ShowMessageBox(owner, text, caption, type);
  }
  INT_PTR RunModal(CDialog& dialog) override { return m_inner.RunModal(dialog); }
  bool ChooseFile(FileChooserRequest& request) override { return m_inner.ChooseFile(request); }
  bool ChooseFolder(FolderChooserRequest& request) override { return m_inner.ChooseFolder(request); }
  void OnWindowShown(CWnd& window) override { m_inner.OnWindowShown(window); }
  void OnWindowClosed(CWnd& window) override { m_inner.OnWindowClosed(window); }
  void OnTextChanged(CWnd& control) override { m_inner.OnTextChanged(control); }
  void OnProgress(CProgressCtrl& bar) override { m_inner.OnProgress(bar); }

  int messageBoxes = 0;

 private:
  IUiDriver& m_inner;
};

// The registered add-in connected to host for the lifetime of the object (registering the
// bundled library first when needed, as CreateAddin does), disconnected again at its end. As
// Excel does at start-up, the other COM add-ins of this user that load at start-up
// (LoadBehavior 3 under Software\Microsoft\Office\Excel\Addins), such as the ProjectWise
// connector, are connected first; one that cannot be loaded is named in a warning and left out.
class ExcelAddin {
 public:
  explicit ExcelAddin(qg::host::ExcelHost& host);
  ~ExcelAddin();
  ExcelAddin(const ExcelAddin&) = delete;
  ExcelAddin& operator=(const ExcelAddin&) = delete;

  // Creates and connects the add-in; false with *error set (one line) when it cannot be loaded
  // or refuses the connection.
  bool Connect(std::string* error);
  // Presses a ribbon button of the add-in, as a user in Excel does; false with *error set when
  // the ribbon has no such button (no ribbon below Excel 2007) or the callback failed.
  bool Press(const char16_t* button, std::string* error);
  // Disconnects the add-in (also done at the end of the object).
  void Disconnect();

  // Message boxes the add-in showed so far.
  int MessageBoxes() const { return m_ui.messageBoxes; }

 private:
  qg::host::ExcelHost& m_host;
  CountingUiDriver m_ui;
  CUiDriverGuard m_guard;
  bool m_connected = false;
};

}  // namespace qg_app
