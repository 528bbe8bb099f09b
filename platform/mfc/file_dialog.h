// The shell's choosers, through the UI driver: CFileDialog (open and save) and the folder
// browser SHBrowseForFolderW.
//
// CFileDialog::DoModal hands the driver a FileChooserRequest (uidriver.h) and returns IDOK with
// the chosen path, or IDCANCEL. On saving with OFN_OVERWRITEPROMPT, choosing a file that exists
// asks "<path> already exists.\nDo you want to replace it?" (Yes/No); No goes back to the
// chooser. On opening with OFN_FILEMUSTEXIST a missing file says so and goes back too.
#pragma once

#include "platform/mfc/wnd.h"
#include "platform/win/shell.h"

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

class CFileDialog {
 public:
  struct OpenFileName {
    DWORD Flags = 0;
    LPCWSTR lpstrInitialDir = nullptr;  // not owned
    LPCWSTR lpstrTitle = nullptr;       // not owned
  };

  CFileDialog(BOOL openFileDialog, LPCWSTR defaultExt = nullptr, LPCWSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr, CWnd* parent = nullptr);

  INT_PTR DoModal();
  // The chosen file: whole path, last component, and the folder with its trailing separator.
  CString GetPathName() const { return m_path; }
  CString GetFileName() const;
  CString GetFolderPath() const;

  OpenFileName m_ofn;

 private:
  bool m_bOpen;
  CString m_defaultExt, m_fileName, m_filter;
  CWnd* m_pParent;
  CString m_path;
};

// The folder browser.
inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x00000001;
inline constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x00000002;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x00000040;

using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);

struct BROWSEINFOW {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;  // null: the shell's default root
  LPWSTR pszDisplayName;       // MAX_PATH characters: the chosen folder's name
  LPCWSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;  // not called here
  LPARAM lParam;
  int iImage;
};

// Shows the folder browser through the UI driver (a FolderChooserRequest titled lpszTitle);
// returns the chosen folder's item list (free it with ILFree), or null when cancelled.
PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info);
