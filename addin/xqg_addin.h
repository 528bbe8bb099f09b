// CXQGAddin: the add-in object. Excel (or the companion) creates it by its ProgID and connects
// it to an Excel application; from then on it is driven by calls into its interfaces and by the
// companion's import request. It holds the application, the Excel major version, the SupportWMF
// setting, the import log and the hidden link window for as long as it is connected.
#pragma once

#include <atomic>

#include "addin/excel/excel.h"
#include "addin/interfaces.h"
#include "import/log_file.h"
#include "link/import_context.h"
#include "link/signal_dialog.h"

class CXQGAddin : public ISupportErrorInfo,
                  public IXQGAddin,
                  public office::_IDTExtensibility2,
                  public office::IRibbonExtensibility,
                  public IImportContext,
                  public IImportRequestHandler {
 public:
  CXQGAddin();
  virtual ~CXQGAddin();

  // IUnknown: IDispatch is the IXQGAddin interface.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // ISupportErrorInfo: S_OK for IXQGAddin, S_FALSE otherwise.
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  // IDispatch (shared by the three dual interfaces): the methods of IXQGAddin by name.
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  // IXQGAddin.
  HRESULT LoadAutoCADImage(BSTR* pbstrImageId, IPictureDisp** ppdispImage) override;
  HRESULT GetAutoCADImage(IDispatch* pControl, IPictureDisp** ppdispImage) override;
  HRESULT OnRibbonFinish(IDispatch* pIDispControl) override;
  HRESULT OnRibbonRangeImport(IDispatch* pDispControl) override;
  HRESULT OnRibbonOptions(IDispatch* pDispControl) override;
  HRESULT OnRibbonHelp(IDispatch* pDispControl) override;
  HRESULT InitApp(IDispatch* Application) override;
  HRESULT Quillgrid_Finish() override;
  HRESULT Quillgrid_RangeImport() override;
  HRESULT Quillgrid_Option() override;
  HRESULT Quillgrid_Help() override;
  HRESULT UninitApp() override;
  HRESULT ImportWorksheet(LONG bSelectedRange) override;

  // _IDTExtensibility2.
  HRESULT OnConnection(IDispatch* application, LONG connectMode, IDispatch* addInInst, SAFEARRAY** custom) override;
  HRESULT OnDisconnection(LONG removeMode, SAFEARRAY** custom) override;
  HRESULT OnAddInsUpdate(SAFEARRAY** custom) override;
  HRESULT OnStartupComplete(SAFEARRAY** custom) override;
  HRESULT OnBeginShutdown(SAFEARRAY** custom) override;

  // IRibbonExtensibility.
  HRESULT GetCustomUI(BSTR ribbonId, BSTR* ribbonXml) override;

  // Runs one import (whole sheet, or the selection when bSelectedRange). 0 when it ran to its
  // end; otherwise the failing step number, or VBA_E_IGNORE when Excel refused calls. The link
  // window's import requests come here too (IImportRequestHandler).
  LONG RunImport(BOOL bSelectedRange) override;

  // Whether the active workbook may be imported (IDYES) or not (IDNO): the ProjectWise check
  // that Finish and Range Import run first.
  int ConfirmProjectWiseDocument();

  // IImportContext: the readers' view of the fields below.
  void SetLine(LONG line) override { m_nLine = line; }
  LONG GetLine() const override { return m_nLine; }
  void WriteLog(const CString& text, int number) override { m_log.Write(text, number); }
  void WriteLog(LPCWSTR text, int number) override { m_log.Write(text, number); }
  bool IsLogOpen() const override { return m_log.IsOpen(); }
  excel::_Application* GetApplication() override { return m_spApp; }
  LONG GetExcelVersion() const override { return m_nExcelVersion; }
  BOOL GetSupportWMF() const override { return m_bSupportWMF; }
  void NotifyCompanion(LONG rows, LONG columns) override;
  void SendToCompanion(const void* record, DWORD size) override;
  std::unique_ptr<IImportProgress> OpenProgress() override;

  // Fields the readers use, through IImportContext.
  LONG m_nLine = 0;                          // the step being executed
  CLogFile m_log;                            // the import log
  CComPtr<excel::_Application> m_spApp;      // the application connected to
  LONG m_nExcelVersion = 9;                  // Excel major version
  BOOL m_bSupportWMF = 1;                    // registry "SupportWMF", read at connection
  CSignalDialog* m_pSignalDlg = nullptr;     // the hidden link window, owned

 private:
  // The commands behind the ribbon buttons and the automation methods (commands.cpp).
  void RunCommand(BOOL bSelectedRange);  // Finish (FALSE) and Range Import (TRUE)
  void RunOptions();
  void RunHelp();

  std::atomic<ULONG> m_refs{0};
};
