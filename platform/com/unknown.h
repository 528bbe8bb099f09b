// The core COM interfaces: IUnknown, IDispatch with its argument structures, ITypeInfo (only
// GetDocumentation is relied on), ISupportErrorInfo and IClassFactory.
//
// Every interface carries its IID as `static constexpr IID iid`, so `__uuidof(T)` is `T::iid`
// and a smart pointer can QueryInterface without being told the IID.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

#define __uuidof(T) (std::remove_cvref_t<std::remove_pointer_t<T>>::iid)

#include <type_traits>

struct IUnknown {
  static constexpr IID iid = MakeGuid("00000000-0000-0000-C000-000000000046");
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;  // objects die through Release(), never through delete
};

struct VARIANT;
struct ITypeInfo;

using VARIANTARG = VARIANT;

// Arguments of IDispatch::Invoke. rgvarg holds the arguments in reverse order (the last argument
// first), as OLE Automation passes them.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

struct IDispatch : IUnknown {
  static constexpr IID iid = MakeGuid("00020400-0000-0000-C000-000000000046");
  virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
  virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;

 protected:
  ~IDispatch() = default;
};

struct ITypeInfo : IUnknown {
  static constexpr IID iid = MakeGuid("00020401-0000-0000-C000-000000000046");
  // With memid MEMBERID_NIL, documents the type itself: its name (for example "IMdcCheckBox").
  // Any out pointer may be null. Returns TYPE_E_ELEMENTNOTFOUND for an unknown member.
  virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                   BSTR* pBstrHelpFile) = 0;

 protected:
  ~ITypeInfo() = default;
};

struct ISupportErrorInfo : IUnknown {
  static constexpr IID iid = MakeGuid("DF0B3D60-548F-101B-8E65-08002B2BD119");
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

struct IClassFactory : IUnknown {
  static constexpr IID iid = MakeGuid("00000001-0000-0000-C000-000000000046");
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT LockServer(BOOL fLock) = 0;

 protected:
  ~IClassFactory() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::iid;
inline constexpr IID IID_IDispatch = IDispatch::iid;
inline constexpr IID IID_ITypeInfo = ITypeInfo::iid;
inline constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::iid;
inline constexpr IID IID_IClassFactory = IClassFactory::iid;
