// CQuillgridPWConnect: the stand-in of the ProjectWise connector, a second small COM add-in of
// Excel ("QuillgridPW.Connect") that the Quillgrid add-in asks, before Finish and Range Import,
// whether the active workbook is a managed document (addin/excel/projectwise.h).
//
// There is no ProjectWise server here. The datasource is a registry key of the current user,
// HKEY_CURRENT_USER\Software\Tarvo\QuillgridPW:
//   Documents\<workbook full name> (REG_SZ)  a managed document: QueryDocument answers status 0
//                                            and this text as its server path (the value name
//                                            is the workbook's FullName, compared without case)
//   Status (REG_DWORD), Message (REG_SZ)     what QueryDocument answers for any other workbook
//                                            (an error of the datasource); without Status it
//                                            answers 50000, not on the datasource, with no text
// and what the add-in tells it is written back beside them, for the user (and tests) to see:
//   DocumentState (REG_SZ)  "<text>|<code>" of the last SetDocumentState
//   TablePath (REG_SZ)      the path of the last SetTablePath
#pragma once

#include "addin/excel/excel.h"
#include "addin/excel/office.h"
#include "addin/excel/projectwise.h"
#include "platform/com/object.h"

inline constexpr const WCHAR* kConnectorKey = u"Software\\Tarvo\\QuillgridPW";

class CQuillgridPWConnect final
    : public ComObject<CQuillgridPWConnect, projectwise::IQuillgridPWConnect, office::_IDTExtensibility2,
                       LocksModule> {
 public:
  // IDispatch: no members by name (the add-in calls the connector through its vtable).
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  // The connector interface.
  HRESULT Reserved1() override { return E_NOTIMPL; }
  LONG QueryDocument(BSTR* text) override;
  HRESULT SetDocumentState(BSTR text, LONG code) override;
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT SetTablePath(BSTR path) override;

  // _IDTExtensibility2: keeps the application from connection to disconnection.
  HRESULT OnConnection(IDispatch* application, LONG connectMode, IDispatch* addInInst, SAFEARRAY** custom) override;
  HRESULT OnDisconnection(LONG removeMode, SAFEARRAY** custom) override;
  HRESULT OnAddInsUpdate(SAFEARRAY**) override { return S_OK; }
  HRESULT OnStartupComplete(SAFEARRAY**) override { return S_OK; }
  HRESULT OnBeginShutdown(SAFEARRAY**) override { return S_OK; }

 private:
  CComPtr<excel::_Application> m_app;
};
