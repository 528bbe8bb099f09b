// The add-in's own automation interface and the identities it is registered under.
#pragma once

#include "addin/excel/office.h"
#include "platform/com/com.h"
#include "platform/com/picture.h"

inline constexpr CLSID CLSID_XQGAddin = MakeGuid("72E10EC1-6C94-4F96-9A94-1DF44517F834");
inline constexpr GUID LIBID_QUILLGRIDLib = MakeGuid("56754418-06C7-423A-B1F1-0A00600961F0");
inline constexpr const WCHAR* kAddinProgId = u"Quillgrid.QG2018";
inline constexpr const WCHAR* kAddinVersionedProgId = u"Quillgrid.QG2018.1";

// The automation interface: ribbon callbacks (reached by name through IDispatch), commands, and
// the lifecycle methods the companion uses when it owns the object. Every method returns an
// HRESULT; commands return S_OK even when they were refused.
struct IXQGAddin : IDispatch {
  static constexpr IID iid = MakeGuid("6F06A380-DD87-4775-B388-AF3017AFC595");
  virtual HRESULT LoadAutoCADImage(BSTR* pbstrImageId, IPictureDisp** ppdispImage) = 0;  // DISPID 1
  virtual HRESULT GetAutoCADImage(IDispatch* pControl, IPictureDisp** ppdispImage) = 0;  // 2
  virtual HRESULT OnRibbonFinish(IDispatch* pIDispControl) = 0;                          // 3
  virtual HRESULT OnRibbonRangeImport(IDispatch* pDispControl) = 0;                      // 4
  virtual HRESULT OnRibbonOptions(IDispatch* pDispControl) = 0;                          // 5
  virtual HRESULT OnRibbonHelp(IDispatch* pDispControl) = 0;                             // 6
  virtual HRESULT InitApp(IDispatch* Application) = 0;                                   // 7
  virtual HRESULT Quillgrid_Finish() = 0;                                                // 8
  virtual HRESULT Quillgrid_RangeImport() = 0;                                           // 9
  virtual HRESULT Quillgrid_Option() = 0;                                                // 10
  virtual HRESULT Quillgrid_Help() = 0;                                                  // 11
  virtual HRESULT UninitApp() = 0;                                                       // 12
  virtual HRESULT ImportWorksheet(LONG bSelectedRange) = 0;                              // 13
};
