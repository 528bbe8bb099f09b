// _bstr_t and _variant_t.
#include "platform/com/comutil.h"

#include <new>
#include <utility>

namespace {

// Gives BSTR and VARIANT value semantics: copying duplicates what is held, while moving takes the
// raw bits and blanks the source, so one owner is left to free them. Failed allocations and
// failing HRESULTs from the Automation calls leave as _com_error through CopyOrThrow and
// ThrowIfFailed. The variant constructors start from VT_EMPTY and then set the tag with its
// matching field. Extractors read the field directly when the tag already fits and otherwise
// convert into a temporary, leaving the source as it was.
BSTR CopyOrThrow(std::u16string_view s) {
  BSTR b = SysAllocStringFromView(s);
  if (!b) _com_issue_error(E_OUTOFMEMORY);
  return b;
}

}  // namespace

// ---- _bstr_t ---------------------------------------------------------------------------------

_bstr_t::_bstr_t(LPCOLESTR s) : m_b(nullptr) {
  // A null pointer stays a null BSTR, with no allocation.
  if (s) {
    m_b = SysAllocString(s);
    if (!m_b) _com_issue_error(E_OUTOFMEMORY);
  }
}

_bstr_t::_bstr_t(std::u16string_view s) : m_b(CopyOrThrow(s)) {}

_bstr_t::_bstr_t(BSTR b, bool fCopy) : m_b(nullptr) {
  if (!fCopy) {
    // Ownership passes here: the destructor frees b, so the caller must not.
    m_b = b;
  } else if (b) {
    m_b = CopyOrThrow(BstrView(b));
  }
}

_bstr_t::_bstr_t(const _bstr_t& o) : m_b(o.m_b ? CopyOrThrow(BstrView(o.m_b)) : nullptr) {}

_bstr_t::_bstr_t(_bstr_t&& o) noexcept : m_b(std::exchange(o.m_b, nullptr)) {}

_bstr_t& _bstr_t::operator=(const _bstr_t& o) {
  if (this != &o) {
    // Copied before the old string is freed, so a throw leaves this object unchanged.
    BSTR copy = o.m_b ? CopyOrThrow(BstrView(o.m_b)) : nullptr;
    SysFreeString(m_b);
    m_b = copy;
  }
  return *this;
}

_bstr_t& _bstr_t::operator=(_bstr_t&& o) noexcept {
  if (this != &o) {
    SysFreeString(m_b);
    m_b = std::exchange(o.m_b, nullptr);
  }
  return *this;
}

_bstr_t::~_bstr_t() { SysFreeString(m_b); }

// Frees the old string first, because the callee overwrites the pointer without freeing it.
// Pointers taken earlier from GetBSTR dangle afterwards.
BSTR* _bstr_t::GetAddress() {
  SysFreeString(m_b);
  m_b = nullptr;
  return &m_b;
}

BSTR _bstr_t::Detach() noexcept { return std::exchange(m_b, nullptr); }

void _bstr_t::Attach(BSTR b) noexcept {
  SysFreeString(m_b);
  m_b = b;
}

BSTR _bstr_t::copy() const { return m_b ? CopyOrThrow(BstrView(m_b)) : nullptr; }

// ---- _variant_t ------------------------------------------------------------------------------

_variant_t::_variant_t(const VARIANT& v) {
  // VariantCopy clears its destination first, so the tag must be valid before the call.
  VariantInit(this);
  ThrowIfFailed(VariantCopy(this, &v));
}

_variant_t::_variant_t(const _variant_t& v) : _variant_t(static_cast<const VARIANT&>(v)) {}

_variant_t::_variant_t(VARIANT& src, bool fCopy) {
  VariantInit(this);
  if (fCopy) {
    ThrowIfFailed(VariantCopy(this, &src));
  } else {
    static_cast<VARIANT&>(*this) = src;
    // Reset rather than cleared: the bits now belong to this object, and clearing src would free
    // them.
    VariantInit(&src);
  }
}

_variant_t::_variant_t(short v, VARTYPE vt) {
  VariantInit(this);
  if (vt == VT_BOOL) {
    // this->vt is the field; the parameter of the same name hides it.
    this->vt = VT_BOOL;
    // VARIANT_TRUE is -1, so a v of 5 is stored as -1.
    boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (vt == VT_I2) {
    this->vt = VT_I2;
    iVal = v;
  } else {
    _com_issue_error(E_INVALIDARG);
  }
}

_variant_t::_variant_t(long v, VARTYPE vt) {
  VariantInit(this);
  if (vt == VT_ERROR) {
    this->vt = VT_ERROR;
    scode = static_cast<SCODE>(v);
  } else if (vt == VT_I4) {
    this->vt = VT_I4;
    lVal = static_cast<LONG>(v);
  } else if (vt == VT_BOOL) {
    this->vt = VT_BOOL;
    boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    _com_issue_error(E_INVALIDARG);
  }
}

_variant_t::_variant_t(long long v) {
  VariantInit(this);
  vt = VT_I8;
  llVal = v;
}

_variant_t::_variant_t(float v) {
  VariantInit(this);
  vt = VT_R4;
  fltVal = v;
}

_variant_t::_variant_t(double v, VARTYPE vt) {
  VariantInit(this);
  if (vt != VT_R8 && vt != VT_DATE) _com_issue_error(E_INVALIDARG);
  this->vt = vt;
  if (vt == VT_DATE)
    date = v;
  else
    dblVal = v;
}

_variant_t::_variant_t(bool v) {
  VariantInit(this);
  vt = VT_BOOL;
  boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
}

_variant_t::_variant_t(LPCOLESTR s) {
  VariantInit(this);
  // A null pointer gives a VT_BSTR, not VT_EMPTY.
  bstrVal = CopyOrThrow(s ? std::u16string_view(s) : std::u16string_view());
  vt = VT_BSTR;
}

_variant_t::_variant_t(std::u16string_view s) {
  VariantInit(this);
  bstrVal = CopyOrThrow(s);
  vt = VT_BSTR;
}

_variant_t::_variant_t(const _bstr_t& s) {
  VariantInit(this);
  bstrVal = s.copy();
  if (!bstrVal) bstrVal = CopyOrThrow(u"");
  vt = VT_BSTR;
}

_variant_t::_variant_t(const CY& cy) {
  VariantInit(this);
  vt = VT_CY;
  cyVal = cy;
}

_variant_t::_variant_t(IDispatch* p, bool fAddRef) {
  VariantInit(this);
  vt = VT_DISPATCH;
  pdispVal = p;
  // Without fAddRef the caller's reference is taken over; VariantClear in the destructor releases
  // it either way.
  if (p && fAddRef) p->AddRef();
}

_variant_t::_variant_t(IUnknown* p, bool fAddRef) {
  VariantInit(this);
  vt = VT_UNKNOWN;
  punkVal = p;
  if (p && fAddRef) p->AddRef();
}

// The cast picks the VARIANT overload; without it this operator would call itself.
_variant_t& _variant_t::operator=(const _variant_t& v) { return *this = static_cast<const VARIANT&>(v); }

_variant_t& _variant_t::operator=(_variant_t&& v) noexcept {
  if (this != &v) {
    VariantClear(this);
    static_cast<VARIANT&>(*this) = v;
    VariantInit(&v);
  }
  return *this;
}

_variant_t& _variant_t::operator=(const VARIANT& v) {
  if (this != &v) ThrowIfFailed(VariantCopy(this, &v));
  return *this;
}

void _variant_t::Clear() { ThrowIfFailed(VariantClear(this)); }

void _variant_t::Attach(VARIANT& v) {
  // If clearing throws, v is untouched and still the caller's.
  Clear();
  static_cast<VARIANT&>(*this) = v;
  VariantInit(&v);
}

VARIANT _variant_t::Detach() {
  // A bitwise copy: once this object is reset, the caller owns the contents and must clear them.
  VARIANT v = *this;
  VariantInit(this);
  return v;
}

void _variant_t::ChangeType(VARTYPE type, const _variant_t* src) {
  // With src null, source and destination are the same VARIANT, which VariantChangeType allows.
  const VARIANT* from = src ? static_cast<const VARIANT*>(src) : this;
  ThrowIfFailed(VariantChangeType(this, from, 0, type));
}

namespace {

// A copy of v converted to vt; throws _com_error on failure.
_variant_t Converted(const _variant_t& v, VARTYPE vt) {
  _variant_t r;
  ThrowIfFailed(VariantChangeType(&r, &v, 0, vt));
  return r;
}

}  // namespace

_variant_t::operator short() const {
  if (vt == VT_I2) return iVal;
  // A VT_I4 of 70000 exceeds 32767, so the conversion fails with DISP_E_OVERFLOW and throws.
  return Converted(*this, VT_I2).iVal;
}

long _variant_t::ConvertedLong() const { return Converted(*this, VT_I4).lVal; }

double _variant_t::ConvertedDouble() const { return Converted(*this, VT_R8).dblVal; }

_variant_t::operator float() const {
  if (vt == VT_R4) return fltVal;
  return Converted(*this, VT_R4).fltVal;
}

_variant_t::operator bool() const {
  if (vt == VT_BOOL) return boolVal != 0;
  return Converted(*this, VT_BOOL).boolVal != 0;
}

_variant_t::operator _bstr_t() const {
  if (vt == VT_BSTR) return _bstr_t(bstrVal, true);
  _variant_t r = Converted(*this, VT_BSTR);
  // Detach empties r, so its destructor leaves alone the string that the _bstr_t takes over.
  return _bstr_t(r.Detach().bstrVal, false);
}

std::u16string _variant_t::ToString() const {
  if (vt == VT_BSTR) return std::u16string(BstrView(bstrVal));
  _variant_t r = Converted(*this, VT_BSTR);
  return std::u16string(BstrView(r.bstrVal));
}

// The cast to long selects the constructor that accepts VT_ERROR; DispatchArgs::IsMissing tests
// for this tag and code.
_variant_t vtMissing() { return _variant_t(static_cast<long>(DISP_E_PARAMNOTFOUND), VT_ERROR); }
