// The add-in object: its interfaces, connection and disconnection.
#include "addin/xqg_addin.h"

#include "platform/win/crt.h"

#include "addin/module.h"
#include "import/progress_dialog.h"
#include "import/run_import.h"
#include "link/signal_dialog.h"
#include "options/registry.h"
#include "platform/com/module.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "res/resource.h"

CXQGAddin::CXQGAddin() { ModuleLock(); }

CXQGAddin::~CXQGAddin() {
  // An object released while still connected (no OnDisconnection, no UninitApp) takes its link
  // window with it, as a disconnection would: left behind, the window would hand the companion's
  // next import request to this freed object.
  if (m_pSignalDlg) {
    try {
      m_pSignalDlg->SignalCompanion(ADDIN_DISCONNECTING);
      m_pSignalDlg->DestroyWindow();
    } catch (...) {
      // A destructor lets nothing escape; the window is deleted all the same.
    }
    delete m_pSignalDlg;
    m_pSignalDlg = nullptr;
  }
  // m_spApp is released and m_log closed (writing its end line) by their destructors.
  ModuleUnlock();
}

HRESULT CXQGAddin::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IXQGAddin::iid || riid == IID_IDispatch)
    *ppv = static_cast<IXQGAddin*>(this);
  else if (riid == ISupportErrorInfo::iid)
    *ppv = static_cast<ISupportErrorInfo*>(this);
  else if (riid == office::_IDTExtensibility2::iid)
    *ppv = static_cast<office::_IDTExtensibility2*>(this);
  else if (riid == office::IRibbonExtensibility::iid)
    *ppv = static_cast<office::IRibbonExtensibility*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG CXQGAddin::AddRef() { return ++m_refs; }

ULONG CXQGAddin::Release() {
  ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

HRESULT CXQGAddin::InterfaceSupportsErrorInfo(REFIID riid) { return riid == IXQGAddin::iid ? S_OK : S_FALSE; }

void CXQGAddin::NotifyCompanion(LONG rows, LONG columns) {
  if (m_pSignalDlg && !m_pSignalDlg->NotifyCompanion(static_cast<WPARAM>(rows), static_cast<LPARAM>(columns)))
    throw CompanionBusyError{};
}

void CXQGAddin::SendToCompanion(const void* record, DWORD size) {
  if (m_pSignalDlg) m_pSignalDlg->SendToCompanion(record, size);
}

std::unique_ptr<IImportProgress> CXQGAddin::OpenProgress() { return OpenProgressDialog(); }

// ---- Connection -------------------------------------------------------------------------

HRESULT CXQGAddin::OnConnection(IDispatch* application, LONG /*connectMode*/, IDispatch* /*addInInst*/,
                                SAFEARRAY** /*custom*/) {
  QG_ADDIN_MODULE_STATE();
  try {
    QG_STEP(this);
    CRegistry::SetRegistryKey(HKEY_CURRENT_USER, kCompanyKey);
    QG_STEP(this);
    m_bSupportWMF = static_cast<BOOL>(CRegistry::GetProfileInt(kGlobalSection, u"SupportWMF", m_bSupportWMF));

    CComPtr<excel::_Application> app(application);
    if (!app) {
      AfxMessageBox(IDS_NO_APPLICATION, MB_OK);
      return S_FALSE;
    }
    m_spApp = app;

    QG_STEP(this);
    _bstr_t version = m_spApp->GetVersion();
    m_nExcelVersion = static_cast<LONG>(_wcstod(version));

    if (!m_pSignalDlg) {
      QG_STEP(this);
      m_pSignalDlg = new CSignalDialog(this);
      if (!m_pSignalDlg->Create())
        AfxMessageBox(IDS_CANNOT_INITIALIZE, MB_OK);
      else
        m_pSignalDlg->ShowWindow(SW_HIDE);
    }
    return S_OK;
  } catch (const _com_error& e) {
    CString message;
    message.Format(IDS_CONNECT_COM_ERROR, static_cast<LPCWSTR>(CString(e.Description())), m_nLine);
    AfxMessageBox(message, MB_OK);
    return S_FALSE;
  } catch (...) {
    CString message;
    message.Format(IDS_CONNECT_UNKNOWN_ERROR, m_nLine);
    AfxMessageBox(message, MB_OK);
    return S_FALSE;
  }
}

HRESULT CXQGAddin::OnDisconnection(LONG /*removeMode*/, SAFEARRAY** /*custom*/) {
  QG_ADDIN_MODULE_STATE();
  try {
    QG_STEP(this);
    QG_STEP(this);
    if (m_pSignalDlg) {
      m_pSignalDlg->SignalCompanion(ADDIN_DISCONNECTING);
      m_pSignalDlg->DestroyWindow();
      delete m_pSignalDlg;
      m_pSignalDlg = nullptr;
    }
    QG_STEP(this);
    QG_STEP(this);
    return S_OK;
  } catch (const _com_error& e) {
    CString message;
    message.Format(IDS_DISCONNECT_COM_ERROR, static_cast<LPCWSTR>(CString(e.Description())));
    AfxMessageBox(message, MB_OK);
    return S_FALSE;
  } catch (...) {
    AfxMessageBox(IDS_DISCONNECT_UNKNOWN_ERROR, MB_OK);
    return S_FALSE;
  }
}

HRESULT CXQGAddin::OnAddInsUpdate(SAFEARRAY**) { return E_NOTIMPL; }
HRESULT CXQGAddin::OnStartupComplete(SAFEARRAY**) { return S_OK; }
HRESULT CXQGAddin::OnBeginShutdown(SAFEARRAY**) { return E_NOTIMPL; }

HRESULT CXQGAddin::InitApp(IDispatch* Application) {
  QG_ADDIN_MODULE_STATE();
  OnConnection(Application, 0, nullptr, nullptr);
  return S_OK;
}

HRESULT CXQGAddin::UninitApp() {
  QG_ADDIN_MODULE_STATE();
  OnDisconnection(1, nullptr);
  return S_OK;
}

HRESULT CXQGAddin::ImportWorksheet(LONG bSelectedRange) {
  QG_ADDIN_MODULE_STATE();
  RunImport(bSelectedRange != 0);
  return S_OK;
}

LONG CXQGAddin::RunImport(BOOL bSelectedRange) {
  QG_ADDIN_MODULE_STATE();
  return ::RunImport(this, m_log, m_pSignalDlg, bSelectedRange);
}
