// VARIANT management (VariantInit, VariantClear, VariantCopy) and VariantChangeType.
//
// VariantChangeType reads the source into one of three exact forms — an integer, a double or a
// decimal (VT_CY and VT_DECIMAL) — and fits that to the target, so currency and decimal values
// never pass through a double on their way to integers, text or each other. Text is read and
// written in the invariant locale whatever the process locale is.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/com/internal/varconv.h"

using namespace qg::com::detail;

namespace {

bool IsScalarType(VARTYPE t) {
  switch (t) {
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR:
    case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_DECIMAL: case VT_I1:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
      return true;
    default:
      return false;
  }
}

// A vt a VARIANT may carry.
bool IsValidVariantType(VARTYPE vt) {
  VARTYPE base = vt & VT_TYPEMASK;
  VARTYPE extra = vt & ~VT_TYPEMASK;
  if (extra & ~(VT_ARRAY | VT_BYREF)) return false;
  if (base == VT_EMPTY || base == VT_NULL) return extra == 0;
  if (base == VT_VARIANT) return extra != 0;
  return IsScalarType(base);
}

// Integer targets and their ranges.
struct IntRange {
  i128 min, max;
};
bool IntegerRange(VARTYPE vt, IntRange* r) {
  switch (vt) {
    case VT_I1: *r = {-128, 127}; return true;
    case VT_UI1: *r = {0, 255}; return true;
    case VT_I2: *r = {-32768, 32767}; return true;
    case VT_UI2: *r = {0, 65535}; return true;
    case VT_I4: case VT_INT: *r = {std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()}; return true;
    case VT_UI4: case VT_UINT: *r = {0, std::numeric_limits<ULONG>::max()}; return true;
    case VT_I8: *r = {std::numeric_limits<LONGLONG>::min(), std::numeric_limits<LONGLONG>::max()}; return true;
    case VT_UI8: *r = {0, static_cast<i128>(std::numeric_limits<ULONGLONG>::max())}; return true;
    default: return false;
  }
}

void StoreInteger(VARIANT* out, VARTYPE vt, i128 v) {
  out->vt = vt;
  switch (vt) {
    case VT_I1: out->cVal = static_cast<CHAR>(v); break;
    case VT_UI1: out->bVal = static_cast<BYTE>(v); break;
    case VT_I2: out->iVal = static_cast<SHORT>(v); break;
    case VT_UI2: out->uiVal = static_cast<USHORT>(v); break;
    case VT_I4: out->lVal = static_cast<LONG>(v); break;
    case VT_INT: out->intVal = static_cast<INT>(v); break;
    case VT_UI4: out->ulVal = static_cast<ULONG>(v); break;
    case VT_UINT: out->uintVal = static_cast<UINT>(v); break;
    case VT_I8: out->llVal = static_cast<LONGLONG>(v); break;
    case VT_UI8: out->ullVal = static_cast<ULONGLONG>(v); break;
    default: break;
  }
}

// A numeric source in its exact form.
struct Scalar {
  enum Kind { Int, Real, Exact } kind = Int;
  i128 i = 0;
  double d = 0;
  Dec dec;
};

// Reads a numeric (or boolean, or date) source; false for any other type.
bool ReadScalar(const VARIANT* s, Scalar* out) {
  switch (s->vt) {
    case VT_I1: out->kind = Scalar::Int; out->i = static_cast<signed char>(s->cVal); return true;
    case VT_UI1: out->kind = Scalar::Int; out->i = s->bVal; return true;
    case VT_I2: out->kind = Scalar::Int; out->i = s->iVal; return true;
    case VT_BOOL: out->kind = Scalar::Int; out->i = s->boolVal; return true;  // as VT_I2: -1 or 0
    case VT_UI2: out->kind = Scalar::Int; out->i = s->uiVal; return true;
    case VT_I4: out->kind = Scalar::Int; out->i = s->lVal; return true;
    case VT_INT: out->kind = Scalar::Int; out->i = s->intVal; return true;
    case VT_UI4: out->kind = Scalar::Int; out->i = s->ulVal; return true;
    case VT_UINT: out->kind = Scalar::Int; out->i = s->uintVal; return true;
    case VT_I8: out->kind = Scalar::Int; out->i = s->llVal; return true;
    case VT_UI8: out->kind = Scalar::Int; out->i = s->ullVal; return true;
    case VT_R4: out->kind = Scalar::Real; out->d = s->fltVal; return true;
    case VT_R8: out->kind = Scalar::Real; out->d = s->dblVal; return true;
    case VT_DATE: out->kind = Scalar::Real; out->d = s->date; return true;
    case VT_CY: out->kind = Scalar::Exact; out->dec = CyToDec(s->cyVal.int64); return true;
    case VT_DECIMAL: out->kind = Scalar::Exact; out->dec = FromDECIMAL(s->decVal); return true;
    default: return false;
  }
}

HRESULT ToInteger(const Scalar& s, VARTYPE vt, VARIANT* out) {
  IntRange range{0, 0};
  if (!IntegerRange(vt, &range)) return DISP_E_BADVARTYPE;
  i128 v = 0;
  switch (s.kind) {
    case Scalar::Int: v = s.i; break;
    case Scalar::Real:
      if (!DoubleToInt(s.d, &v)) return DISP_E_OVERFLOW;
      break;
    case Scalar::Exact: v = DecToInt(s.dec); break;
  }
  if (v < range.min || v > range.max) return DISP_E_OVERFLOW;
  StoreInteger(out, vt, v);
  return S_OK;
}

HRESULT ToDouble(const Scalar& s, double* out) {
  switch (s.kind) {
    case Scalar::Int: *out = static_cast<double>(s.i); return S_OK;
    case Scalar::Real: *out = s.d; return S_OK;
    case Scalar::Exact: *out = DecToDouble(s.dec); return S_OK;
  }
  return S_OK;
}

HRESULT ToFloat(const Scalar& s, float* out) {
  switch (s.kind) {
    case Scalar::Int: *out = static_cast<float>(s.i); return S_OK;
    case Scalar::Real:
      if (std::isnan(s.d)) {
        *out = static_cast<float>(s.d);
        return S_OK;
      }
      if (std::fabs(s.d) > FLT_MAX) return DISP_E_OVERFLOW;
      *out = static_cast<float>(s.d);
      return S_OK;
    case Scalar::Exact: return NumTextToFloat(DecToNumText(s.dec), out);
  }
  return S_OK;
}

HRESULT ToDec(const Scalar& s, Dec* out) {
  switch (s.kind) {
    case Scalar::Int: *out = IntToDec(s.i); return S_OK;  // every integer type fits 96 bits
    case Scalar::Real: return DoubleToDec(s.d, out);
    case Scalar::Exact: *out = s.dec; return S_OK;
  }
  return S_OK;
}

HRESULT ToCy(const Scalar& s, LONGLONG* out) {
  Dec d;
  HRESULT hr = ToDec(s, &d);
  if (FAILED(hr)) return hr;
  return DecToCy(d, out);
}

bool IsZero(const Scalar& s) {
  switch (s.kind) {
    case Scalar::Int: return s.i == 0;
    case Scalar::Real: return s.d == 0;
    case Scalar::Exact: return s.dec.mant == 0;
  }
  return true;
}

// A double as a DATE: DISP_E_OVERFLOW outside 1 January 100 .. 31 December 9999.
HRESULT CheckDate(double d) {
  if (!(d > -657435.0 && d < 2958466.0)) return DISP_E_OVERFLOW;
  return S_OK;
}

HRESULT ScalarToText(const VARIANT* s, const Scalar& v, USHORT flags, std::u16string* out) {
  switch (s->vt) {
    case VT_BOOL:
      if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
        *out = s->boolVal ? u"True" : u"False";
      else
        *out = s->boolVal ? u"-1" : u"0";
      return S_OK;
    case VT_R4: *out = FormatReal(s->fltVal, 7); return S_OK;
    case VT_R8: *out = FormatReal(s->dblVal, 15); return S_OK;
    case VT_DATE: return FormatDate(s->date, out);
    case VT_CY: case VT_DECIMAL: *out = FormatDec(v.dec); return S_OK;
    default: *out = FormatInt(v.i); return S_OK;
  }
}

HRESULT StoreText(VARIANT* out, std::u16string_view text) {
  BSTR b = SysAllocStringFromView(text);
  if (!b) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  out->bstrVal = b;
  return S_OK;
}

// Fits a numeric value to a numeric, boolean, date or currency target.
HRESULT ScalarToTarget(const Scalar& s, VARTYPE vt, VARIANT* out) {
  HRESULT hr = S_OK;
  switch (vt) {
    case VT_R8: {
      double d = 0;
      hr = ToDouble(s, &d);
      if (SUCCEEDED(hr)) out->vt = VT_R8, out->dblVal = d;
      return hr;
    }
    case VT_R4: {
      float f = 0;
      hr = ToFloat(s, &f);
      if (SUCCEEDED(hr)) out->vt = VT_R4, out->fltVal = f;
      return hr;
    }
    case VT_DATE: {
      double d = 0;
      hr = ToDouble(s, &d);
      if (SUCCEEDED(hr)) hr = CheckDate(d);
      if (SUCCEEDED(hr)) out->vt = VT_DATE, out->date = d;
      return hr;
    }
    case VT_BOOL:
      out->vt = VT_BOOL;
      out->boolVal = IsZero(s) ? VARIANT_FALSE : VARIANT_TRUE;
      return S_OK;
    case VT_CY: {
      LONGLONG cy = 0;
      hr = ToCy(s, &cy);
      if (SUCCEEDED(hr)) out->vt = VT_CY, out->cyVal.int64 = cy;
      return hr;
    }
    case VT_DECIMAL: {
      Dec d;
      hr = ToDec(s, &d);
      if (SUCCEEDED(hr)) out->decVal = ToDECIMAL(d), out->vt = VT_DECIMAL;
      return hr;
    }
    default:
      return ToInteger(s, vt, out);
  }
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

std::u16string_view Trim(std::u16string_view s) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Text to a numeric, boolean or date target.
HRESULT TextToTarget(std::u16string_view text, VARTYPE vt, VARIANT* out) {
  if (vt == VT_DATE) {
    DATE d;
    if (!ParseDateText(text, &d)) return DISP_E_TYPEMISMATCH;
    out->vt = VT_DATE;
    out->date = d;
    return S_OK;
  }
  if (vt == VT_BOOL) {
    std::u16string_view t = Trim(text);
    if (EqualsNoCase(t, u"true") || EqualsNoCase(t, u"#true#")) {
      out->vt = VT_BOOL, out->boolVal = VARIANT_TRUE;
      return S_OK;
    }
    if (EqualsNoCase(t, u"false") || EqualsNoCase(t, u"#false#")) {
      out->vt = VT_BOOL, out->boolVal = VARIANT_FALSE;
      return S_OK;
    }
  }
  NumText n;
  if (!ParseNumberText(text, &n)) return DISP_E_TYPEMISMATCH;
  if (vt == VT_R8 || vt == VT_BOOL) {
    double d = 0;
    HRESULT hr = NumTextToDouble(n, &d);
    if (FAILED(hr)) return hr;
    if (vt == VT_BOOL)
      out->vt = VT_BOOL, out->boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    else
      out->vt = VT_R8, out->dblVal = d;
    return S_OK;
  }
  if (vt == VT_R4) {
    float f = 0;
    HRESULT hr = NumTextToFloat(n, &f);
    if (SUCCEEDED(hr)) out->vt = VT_R4, out->fltVal = f;
    return hr;
  }
  Scalar s;
  s.kind = Scalar::Exact;
  HRESULT hr = NumTextToDec(n, &s.dec);
  if (FAILED(hr)) return hr;
  return ScalarToTarget(s, vt, out);
}

// The object's default property (DISPID_VALUE), for converting an object to a value.
HRESULT FetchValue(IUnknown* unk, VARTYPE srcVt, LCID lcid, VARIANT* value) {
  if (!unk) return DISP_E_TYPEMISMATCH;
  IDispatch* disp = nullptr;
  if (srcVt == VT_DISPATCH) {
    disp = static_cast<IDispatch*>(unk);
    disp->AddRef();
  } else if (FAILED(unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp))) || !disp) {
    return DISP_E_TYPEMISMATCH;
  }
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VariantInit(value);
  HRESULT hr = disp->Invoke(DISPID_VALUE, IID_NULL, lcid, DISPATCH_PROPERTYGET, &none, value, nullptr, nullptr);
  disp->Release();
  if (FAILED(hr)) {
    VariantClear(value);
    return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

// Reads a VT_BYREF source as the plain value it refers to, without copying what it owns.
bool Deref(const VARIANT* src, VARIANT* plain) {
  VariantInit(plain);
  VARTYPE base = src->vt & ~VT_BYREF;
  if (!src->byref) return false;
  if (base & VT_ARRAY) {
    plain->vt = base;
    plain->parray = *static_cast<SAFEARRAY**>(src->byref);
    return true;
  }
  if (base == VT_VARIANT) {
    const VARIANT* inner = src->pvarVal;
    if (inner->vt & VT_BYREF) return false;  // a reference to a reference is not a value
    *plain = *inner;
    return true;
  }
  std::size_t size;
  switch (base) {
    case VT_I1: case VT_UI1: size = 1; break;
    case VT_I2: case VT_UI2: case VT_BOOL: size = 2; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: size = 4; break;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: size = 8; break;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: size = sizeof(void*); break;
    case VT_DECIMAL: size = sizeof(DECIMAL); break;
    default: return false;
  }
  plain->vt = base;
  if (base == VT_DECIMAL)
    std::memcpy(&plain->decVal, src->byref, size);
  else
    std::memcpy(&plain->llVal, src->byref, size);
  return true;
}

HRESULT Coerce(VARIANT* out, const VARIANT* s, LCID lcid, USHORT flags, VARTYPE vt, int depth);

HRESULT CoerceObject(VARIANT* out, const VARIANT* s, LCID lcid, USHORT flags, VARTYPE vt, int depth) {
  IUnknown* unk = s->punkVal;
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    out->vt = vt;
    out->punkVal = nullptr;
    if (!unk) return S_OK;
    void* p = nullptr;
    HRESULT hr = unk->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
    if (FAILED(hr) || !p) {
      out->vt = VT_EMPTY;
      return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    out->punkVal = static_cast<IUnknown*>(p);
    return S_OK;
  }
  if (flags & VARIANT_NOVALUEPROP) return DISP_E_TYPEMISMATCH;
  if (depth > 8) return DISP_E_TYPEMISMATCH;  // a default property that keeps answering objects
  VARIANT value;
  HRESULT hr = FetchValue(unk, s->vt, lcid, &value);
  if (FAILED(hr)) return hr;
  hr = Coerce(out, &value, lcid, flags, vt, depth + 1);
  VariantClear(&value);
  return hr;
}

// Converts s (not VT_BYREF) to vt into out (VT_EMPTY on entry).
HRESULT Coerce(VARIANT* out, const VARIANT* s, LCID lcid, USHORT flags, VARTYPE vt, int depth) {
  if (s->vt & VT_BYREF) {
    VARIANT plain;
    if (!Deref(s, &plain)) return DISP_E_TYPEMISMATCH;
    return Coerce(out, &plain, lcid, flags, vt, depth);
  }
  const VARTYPE svt = s->vt;
  if (svt == vt) return VariantCopy(out, s);
  if ((svt & VT_ARRAY) || (vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;

  // Empty and null.
  if (vt == VT_EMPTY) return svt == VT_NULL ? DISP_E_TYPEMISMATCH : S_OK;
  if (vt == VT_NULL) {
    if (svt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
    out->vt = VT_NULL;
    return S_OK;
  }
  if (svt == VT_NULL || svt == VT_ERROR || vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
  if (svt == VT_EMPTY) {
    switch (vt) {
      case VT_BSTR: return StoreText(out, u"");
      case VT_DISPATCH: case VT_UNKNOWN: out->vt = vt; out->punkVal = nullptr; return S_OK;
      default: {
        Scalar zero;
        return ScalarToTarget(zero, vt, out);
      }
    }
  }

  // Objects.
  if (svt == VT_DISPATCH || svt == VT_UNKNOWN) return CoerceObject(out, s, lcid, flags, vt, depth);
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;

  // Text.
  if (svt == VT_BSTR) return TextToTarget(BstrView(s->bstrVal), vt, out);
  if (svt == VT_DECIMAL && !IsValidDECIMAL(s->decVal)) return E_INVALIDARG;  // scale above 28
  Scalar v;
  if (!ReadScalar(s, &v)) return DISP_E_BADVARTYPE;
  if (vt == VT_BSTR) {
    std::u16string text;
    HRESULT hr = ScalarToText(s, v, flags, &text);
    if (FAILED(hr)) return hr;
    return StoreText(out, text);
  }
  return ScalarToTarget(v, vt, out);
}

}  // namespace

HRESULT com_detail::VariantClearOwned(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!IsValidVariantType(v->vt)) return DISP_E_BADVARTYPE;
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      if (v->parray) {
        HRESULT hr = SafeArrayDestroy(v->parray);
        if (FAILED(hr)) return hr;
      }
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if (v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) {
      if (v->punkVal) v->punkVal->Release();
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  if (!IsValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) return hr;
  VARIANT copy = *src;  // the value bits; what it owns is duplicated below
  if (!(src->vt & VT_BYREF)) {
    if (src->vt & VT_ARRAY) {
      copy.parray = nullptr;
      if (src->parray) {
        hr = SafeArrayCopy(src->parray, &copy.parray);
        if (FAILED(hr)) return hr;
      }
    } else if (src->vt == VT_BSTR) {
      if (src->bstrVal) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
      }
    } else if (src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) {
      if (src->punkVal) src->punkVal->AddRef();
    }
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
  if (!IsValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
  VARIANT plain;
  if (!Deref(src, &plain)) return E_INVALIDARG;
  VARIANT copy;
  VariantInit(&copy);
  HRESULT hr = VariantCopy(&copy, &plain);  // plain may alias dest's contents: copy first
  if (FAILED(hr)) return hr;
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (!IsValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
  if ((vt & VT_BYREF) || (vt != VT_EMPTY && vt != VT_NULL && !IsValidVariantType(vt))) return DISP_E_BADVARTYPE;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = Coerce(&result, src, lcid, flags, vt, 0);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  result.vt = vt;
  hr = VariantClear(dest);  // src is no longer needed, even when it is dest
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
  return VariantChangeTypeEx(dest, src, LOCALE_USER_DEFAULT, flags, vt);
}
