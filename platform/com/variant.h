// VARIANT, BSTR and SAFEARRAY: the OLE Automation value types and the functions that manage
// them, with VariantChangeType following Automation's conversion rules in the C locale.
#pragma once

#include <string_view>

#include "platform/com/unknown.h"

using VARTYPE = USHORT;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

// An array of any number of dimensions. rgsabound lists the dimensions from the last (rightmost)
// to the first, as Windows stores them; SafeArrayGetLBound/UBound take 1-based dimension numbers
// counted from the left.
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  VARTYPE vt;  // element type
  SAFEARRAYBOUND rgsabound[1];
};

inline constexpr USHORT FADF_AUTO = 0x0001;
inline constexpr USHORT FADF_STATIC = 0x0002;
inline constexpr USHORT FADF_EMBEDDED = 0x0004;
inline constexpr USHORT FADF_FIXEDSIZE = 0x0010;
inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
inline constexpr USHORT FADF_BSTR = 0x0100;
inline constexpr USHORT FADF_UNKNOWN = 0x0200;
inline constexpr USHORT FADF_DISPATCH = 0x0400;
inline constexpr USHORT FADF_VARIANT = 0x0800;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    DECIMAL decVal;
    VARIANT* pvarVal;
    void* byref;
  };
};

#define V_VT(v) ((v)->vt)

// ---- BSTR ----------------------------------------------------------------------------------
// SysAllocString copies a NUL-terminated string (null gives null). SysAllocStringLen copies len
// units (s may be null: the units are then zero). SysStringLen is 0 for null.
BSTR SysAllocString(LPCOLESTR s);
BSTR SysAllocStringLen(LPCOLESTR s, UINT len);
BSTR SysAllocStringByteLen(const char* s, UINT bytes);
void SysFreeString(BSTR s);
UINT SysStringLen(BSTR s);
UINT SysStringByteLen(BSTR s);
// Replaces *pbstr with a copy of s; returns FALSE when out of memory.
BOOL SysReAllocString(BSTR* pbstr, LPCOLESTR s);
// Replaces *pbstr with a copy of len units of s (s may point into *pbstr); FALSE when out of memory.
BOOL SysReAllocStringLen(BSTR* pbstr, LPCOLESTR s, UINT len);
// A new BSTR holding exactly the units of s, embedded NULs included (never null unless out of memory).
BSTR SysAllocStringFromView(std::u16string_view s);
// The units of s (empty for a null BSTR), embedded NULs included.
std::u16string_view BstrView(BSTR s) noexcept;

// ---- VARIANT --------------------------------------------------------------------------------
// Sets v to VT_EMPTY with every bit of it zero. Inline, as VARIANTs are made and cleared for
// nearly every automation call.
inline void VariantInit(VARIANT* v) {
  if (v) {
    __builtin_memset(static_cast<void*>(v), 0, sizeof *v);
    v->vt = VT_EMPTY;
  }
}

namespace com_detail {
// Types whose VARIANT owns nothing (no string, interface or array): VT_EMPTY to VT_DATE,
// VT_ERROR, VT_BOOL, VT_DECIMAL and VT_I1 to VT_UINT.
inline constexpr unsigned kPlainTypeMask = 0xFF4CFFu;
inline bool OwnsNothing(VARTYPE vt) { return vt < 24 && ((kPlainTypeMask >> vt) & 1u); }
// VariantClear for the types that may own something, and for invalid ones.
HRESULT VariantClearOwned(VARIANT* v);
}  // namespace com_detail

// Frees what v owns (BSTR, interface reference, array) and leaves it VT_EMPTY. A value that owns
// nothing is cleared inline.
inline HRESULT VariantClear(VARIANT* v) {
  if (v && com_detail::OwnsNothing(v->vt)) {
    VariantInit(v);
    return S_OK;
  }
  return com_detail::VariantClearOwned(v);
}
// Deep copy: BSTRs and arrays duplicated, interfaces AddRef'ed. dest is cleared first. A VT_BYREF
// source is copied as the reference it is.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// As VariantCopy, but a VT_BYREF source is copied as the value it refers to.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);

inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;  // VT_BOOL to text as "True"/"False"
inline constexpr USHORT VARIANT_LOCALBOOL = 0x10;

// Converts src to type vt into dest (dest may equal src). Rules, as OLE Automation has them:
// - VT_EMPTY converts to 0, 0.0, "" or VARIANT_FALSE; VT_NULL converts only to VT_NULL (else
//   DISP_E_TYPEMISMATCH); nothing converts to VT_NULL but VT_NULL and VT_EMPTY.
// - Real numbers round to integers half to even (2.5 gives 2, 3.7 gives 4); out of range is
//   DISP_E_OVERFLOW.
// - VT_BOOL is -1 for true and 0 for false; any nonzero number is true; text "True"/"False"
//   (any case) or a number converts to VT_BOOL.
// - Numbers to text and text to numbers use the C locale (a '.' decimal point); text that is
//   not a number is DISP_E_TYPEMISMATCH. Doubles print with up to 15 significant digits.
// - VT_ERROR converts only to VT_ERROR; every other target is DISP_E_TYPEMISMATCH.
// - VT_DISPATCH/VT_UNKNOWN convert to each other through QueryInterface; to any other type
//   through the object's default property (DISPID_VALUE).
// - VT_BOOL to text is "-1"/"0"; with VARIANT_ALPHABOOL (or VARIANT_LOCALBOOL) "True"/"False".
// - VT_BOOL to an unsigned type goes through VT_I2, so true (-1) overflows.
// - VT_CY and VT_DECIMAL convert exactly to integers (half to even), text and each other; from a
//   double they take its 15 significant digits.
// - VT_DATE to text is the US short form: "12/31/2023", "12/31/2023 3:04:05 PM", and the time
//   alone ("3:04:05 PM", "12:00:00 AM") for day 0. Text to VT_DATE takes M/D/Y, Y-M-D (also with
//   a 'T' before the time), month names ("Dec 31, 2023", "31-Dec-2023") and h:mm[:ss] [AM|PM].
// - A VT_BYREF source is converted as the value it refers to.
// The LCID is accepted and ignored: every conversion behaves as the invariant (US) locale does.
// On failure dest is left untouched.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt);

// ---- SAFEARRAY ------------------------------------------------------------------------------
// Elements of VT_VARIANT arrays are VARIANTs initialised to VT_EMPTY; of VT_BSTR null; of
// interfaces null. Destroy frees each element as VariantClear would.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
// nDim counts from 1 (the leftmost dimension). DISP_E_BADINDEX for a dimension out of range.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
// rgIndices lists one index per dimension, leftmost first. Get copies out (VariantCopy for
// VARIANTs, a new BSTR, an AddRef'ed interface); Put copies in. DISP_E_BADINDEX when out of bounds.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv);
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv);
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** ppvData);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
