// Reading the VARIANT arguments of host members as Excel reads them.
#pragma once

#include <string>

#include "platform/com/com.h"

namespace qg::host {

// An omitted optional argument: VT_ERROR DISP_E_PARAMNOTFOUND, or VT_EMPTY.
inline bool IsMissing(const VARIANT& v) {
  return v.vt == VT_EMPTY || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND);
}

// The argument as a 32-bit integer (numbers round half to even, as Automation converts).
inline HRESULT ArgToLong(const VARIANT& v, LONG* out) {
  // The types callers pass nearly always, without a conversion.
  if (v.vt == VT_I4) {
    *out = v.lVal;
    return S_OK;
  }
  if (v.vt == VT_I2) {
    *out = v.iVal;
    return S_OK;
  }
  VARIANT t;
  VariantInit(&t);
  HRESULT hr = VariantChangeType(&t, &v, 0, VT_I4);
  if (FAILED(hr)) return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
  *out = t.lVal;
  return S_OK;
}
inline HRESULT ArgToDouble(const VARIANT& v, double* out) {
  if (v.vt == VT_R8) {
    *out = v.dblVal;
    return S_OK;
  }
  if (v.vt == VT_I4) {
    *out = v.lVal;
    return S_OK;
  }
  VARIANT t;
  VariantInit(&t);
  HRESULT hr = VariantChangeType(&t, &v, 0, VT_R8);
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  *out = t.dblVal;
  return S_OK;
}
inline HRESULT ArgToBool(const VARIANT& v, bool* out) {
  if (v.vt == VT_BOOL) {
    *out = v.boolVal != VARIANT_FALSE;
    return S_OK;
  }
  VARIANT t;
  VariantInit(&t);
  HRESULT hr = VariantChangeType(&t, &v, 0, VT_BOOL);
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  *out = t.boolVal != VARIANT_FALSE;
  return S_OK;
}
// Text of a VT_BSTR argument (also through VT_BYREF); false for anything else.
inline bool ArgIsText(const VARIANT& v, std::u16string* out) {
  const VARIANT* p = &v;
  if (p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal) p = p->pvarVal;
  if (p->vt == VT_BSTR) {
    *out = std::u16string(BstrView(p->bstrVal));
    return true;
  }
  if (p->vt == (VT_BYREF | VT_BSTR) && p->byref) {
    *out = std::u16string(BstrView(*static_cast<BSTR*>(p->byref)));
    return true;
  }
  return false;
}
// The object of a VT_DISPATCH / VT_UNKNOWN argument (also through VT_BYREF), else null.
inline IUnknown* ArgObject(const VARIANT& v) {
  const VARIANT* p = &v;
  if (p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal) p = p->pvarVal;
  if (p->vt == VT_DISPATCH) return p->pdispVal;
  if (p->vt == VT_UNKNOWN) return p->punkVal;
  return nullptr;
}

}  // namespace qg::host
