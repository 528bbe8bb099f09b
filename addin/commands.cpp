// The add-in's commands as the ribbon and the automation methods reach them: Finish, Range
// Import, Options and Help, and the ribbon's XML and image.
#include "addin/commands.h"

#include "addin/module.h"
#include "addin/xqg_addin.h"
#include "import/projectwise_check.h"
#include "options/options_sheet.h"
#include "options/registry.h"
#include "platform/com/picture.h"
#include "platform/mfc/msgbox.h"
#include "platform/win/registry.h"
#include "platform/win/shell.h"
#include "res/resource.h"
#include "util/uti_func.h"

namespace {

// GetCustomUI loads the ribbon XML into a buffer of this many characters (one for the end).
constexpr int kRibbonXmlChars = 1024;
// Excel 2007, the first version with a ribbon.
constexpr LONG kFirstRibbonVersion = 12;

// The install folder's key below HKEY_LOCAL_MACHINE: "software\<company>\<product>".
constexpr const WCHAR* kInstallCompany = u"Tarvo\\Tarvo2018";
constexpr const WCHAR* kInstallProduct = u"Quillgrid";
constexpr const WCHAR* kHelpFileName = u"Quillgrid.chm";

// The drive and folder part of a file path ("/a/b/c" gives "/a/b/").
CString FolderOfFilePath(LPCWSTR path) {
  WCHAR drive[MAX_PATH] = {};
  WCHAR dir[4096] = {};
  if (_wsplitpath_s(path, drive, MAX_PATH, dir, 4096, nullptr, 0, nullptr, 0) != 0) return CString();
  CString folder(drive);
  folder += dir;
  return folder;
}

// The ribbon image: IMAGE resource 210 of the add-in's file, read as a picture.
HRESULT LoadRibbonImage(IPictureDisp** ppdispImage) {
  if (!ppdispImage) return E_POINTER;
  *ppdispImage = nullptr;
  HMODULE module = AfxGetResourceHandle();
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(IDB_RIBBON_IMAGE), u"IMAGE");
  if (!resource) return S_FALSE;
  HGLOBAL data = LoadResource(module, resource);
  if (!data) return S_FALSE;
  const DWORD size = SizeofResource(module, resource);
  CComPtr<IStream> stream = AdoptRef(SHCreateMemStream(static_cast<const BYTE*>(LockResource(data)), size));
  if (!stream) return E_OUTOFMEMORY;
  return OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IPictureDisp::iid,
                        reinterpret_cast<void**>(ppdispImage));
}

}  // namespace

CString HelpFilePath() {
  CString folder;
  CString key;
  key.Format(u"software\\%s\\%s", kInstallCompany, kInstallProduct);
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
    WCHAR path[4096] = {};
    DWORD type = 0;
    DWORD bytes = sizeof path - sizeof(WCHAR);
    if (RegQueryValueExW(hKey, u"Path", nullptr, &type, reinterpret_cast<LPBYTE>(path), &bytes) == ERROR_SUCCESS &&
        type == REG_SZ && path[0])
      folder = FolderOfFilePath(path);
    RegCloseKey(hKey);
  }
  if (folder.IsEmpty()) {
    WCHAR module[4096] = {};
    if (GetModuleFileNameW(reinterpret_cast<HMODULE>(&HelpFilePath), module, 4096)) folder = FolderOfFilePath(module);
  }
  CUtiFunc::AddBackslash(folder);
  return folder + kHelpFileName;
}

// ---- the ribbon -------------------------------------------------------------------------------

HRESULT CXQGAddin::GetCustomUI(BSTR /*ribbonId*/, BSTR* ribbonXml) {
  QG_ADDIN_MODULE_STATE();
  if (m_nExcelVersion < kFirstRibbonVersion) return E_NOTIMPL;
  if (!ribbonXml) return E_POINTER;
  WCHAR buffer[kRibbonXmlChars] = {};
  const int length = LoadStringW(nullptr, IDS_RIBBON_XML, buffer, kRibbonXmlChars);
  *ribbonXml = SysAllocStringLen(buffer, static_cast<UINT>(length));
  return *ribbonXml ? S_OK : E_OUTOFMEMORY;
}

HRESULT CXQGAddin::LoadAutoCADImage(BSTR* /*pbstrImageId*/, IPictureDisp** ppdispImage) {
  QG_ADDIN_MODULE_STATE();
  return LoadRibbonImage(ppdispImage);
}

HRESULT CXQGAddin::GetAutoCADImage(IDispatch* /*pControl*/, IPictureDisp** ppdispImage) {
  QG_ADDIN_MODULE_STATE();
  return LoadRibbonImage(ppdispImage);
}

// ---- Finish and Range Import --------------------------------------------------------------------

int CXQGAddin::ConfirmProjectWiseDocument() {
  QG_ADDIN_MODULE_STATE();
  return ::ConfirmProjectWiseDocument(m_spApp);
}

void CXQGAddin::RunCommand(BOOL bSelectedRange) {
  QG_ADDIN_MODULE_STATE();
  // Any answer but IDYES ends the command without a word.
  if (ConfirmProjectWiseDocument() == IDYES) RunImport(bSelectedRange);  // the result is dropped
}

HRESULT CXQGAddin::OnRibbonFinish(IDispatch*) {
  RunCommand(FALSE);
  return S_OK;
}

HRESULT CXQGAddin::OnRibbonRangeImport(IDispatch*) {
  RunCommand(TRUE);
  return S_OK;
}

HRESULT CXQGAddin::Quillgrid_Finish() {
  RunCommand(FALSE);
  return S_OK;
}

HRESULT CXQGAddin::Quillgrid_RangeImport() {
  RunCommand(TRUE);
  return S_OK;
}

// ---- Options ----------------------------------------------------------------------------------

void CXQGAddin::RunOptions() {
  QG_ADDIN_MODULE_STATE();
  try {
    CRegistry::SetRegistryKey(HKEY_CURRENT_USER, kCompanyKey);
    // The sheet takes its caption and its pages their section from FuncState (and
    // UseGlobalOption), and writes the registry itself.
    RunOptionsSheet(static_cast<int>(CRegistry::GetProfileInt(kGlobalSection, u"FuncState", 0)));
  } catch (...) {
    // A command called by Excel lets nothing escape.
  }
}

HRESULT CXQGAddin::OnRibbonOptions(IDispatch*) {
  RunOptions();
  return S_OK;
}

HRESULT CXQGAddin::Quillgrid_Option() {
  RunOptions();
  return S_OK;
}

// ---- Help -------------------------------------------------------------------------------------

void CXQGAddin::RunHelp() {
  QG_ADDIN_MODULE_STATE();
  try {
    // A failure of the shell is the shell's to report.
    ShellExecuteW(nullptr, u"open", HelpFilePath(), nullptr, nullptr, SW_SHOWNORMAL);
  } catch (...) {
  }
}

HRESULT CXQGAddin::OnRibbonHelp(IDispatch*) {
  RunHelp();
  return S_OK;
}

HRESULT CXQGAddin::Quillgrid_Help() {
  RunHelp();
  return S_OK;
}
