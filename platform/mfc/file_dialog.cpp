/*
 * Runs the file and folder choosers by filling a request, passing it to the UI driver and judging
 * what comes back. DoModal repeats that round until the driver gives up or a path passes the flag
 * checks, and only then stores it in m_path, which the path getters read. SHBrowseForFolderW asks
 * once and turns the chosen path into an item list.
 */
#include "platform/mfc/file_dialog.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/msgbox.h"
#include "platform/mfc/uidriver.h"

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExt, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* parent)
    : m_bOpen(openFileDialog != FALSE), m_defaultExt(defaultExt), m_fileName(fileName), m_filter(filter), m_pParent(parent) {
  m_ofn.Flags = flags;
}

INT_PTR CFileDialog::DoModal() {
  for (;;) {
    // Built afresh on each round from the dialog's own fields, so a refused path does not carry
    // over into the next request.
    FileChooserRequest request;
    request.save = !m_bOpen;
    request.title = m_ofn.lpstrTitle ? CString(m_ofn.lpstrTitle) : CString(m_bOpen ? u"Open" : u"Save As");
    request.defaultExt = m_defaultExt;
    request.fileName = m_fileName;
    request.filter = m_filter;
    request.initialFolder = m_ofn.lpstrInitialDir;
    request.flags = m_ofn.Flags;
    request.owner = m_pParent ? m_pParent->GetSafeHwnd() : nullptr;
    if (!AfxGetUiDriver().ChooseFile(request) || request.path.IsEmpty()) return IDCANCEL;
    const bool exists = PathFileExistsW(request.path) != FALSE;
    if (!m_bOpen && exists && (m_ofn.Flags & OFN_OVERWRITEPROMPT)) {
      const CString ask = request.path + u" already exists.\nDo you want to replace it?";
      if (AfxGetUiDriver().ShowMessageBox(request.owner, ask, request.title, MB_YESNO | MB_ICONWARNING) != IDYES) continue;
    }
    if (m_bOpen && !exists && (m_ofn.Flags & OFN_FILEMUSTEXIST)) {
      const CString say = request.path + u"\nFile not found.\nCheck the file name and try again.";
      AfxGetUiDriver().ShowMessageBox(request.owner, say, request.title, MB_OK | MB_ICONWARNING);
      continue;
    }
    // Reached only by an accepted path; after IDCANCEL the getters still return whatever m_path
    // held before.
    m_path = request.path;
    return IDOK;
  }
}

CString CFileDialog::GetFileName() const { return CString(PathFindFileNameW(m_path.GetString())); }

CString CFileDialog::GetFolderPath() const {
  // The slash itself is kept: "/data/a.txt" gives "/data/", and a path without a slash gives an
  // empty string.
  const int slash = m_path.ReverseFind(u'/');
  return slash < 0 ? CString() : m_path.Left(slash + 1);
}

PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info) {
  if (!info) return nullptr;
  FolderChooserRequest request;
  request.title = info->lpszTitle;
  request.owner = info->hwndOwner;
  if (info->pidlRoot) {
    WCHAR root[MAX_PATH];
    // A root with no file-system path leaves initialFolder unset.
    if (SHGetPathFromIDListW(info->pidlRoot, root)) request.initialFolder = root;
  }
  if (!AfxGetUiDriver().ChooseFolder(request) || request.path.IsEmpty()) return nullptr;
  if (info->pszDisplayName) {
    CString name(PathFindFileNameW(request.path.GetString()));
    // One unit is held back for the terminator, so a longer name is cut to fit the caller's
    // MAX_PATH buffer.
    const int n = std::min(name.GetLength(), static_cast<int>(MAX_PATH) - 1);
    std::memcpy(info->pszDisplayName, name.GetString(), static_cast<std::size_t>(n) * sizeof(WCHAR));
    info->pszDisplayName[n] = 0;
  }
  return ILCreateFromPathW(request.path);
}
