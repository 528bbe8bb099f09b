// _bstr_t and _variant_t: value wrappers over BSTR and VARIANT that own what they hold.
// Conversions that fail throw _com_error (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW) as the
// Automation wrappers do.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com_error.h"
#include "platform/com/variant.h"

class _bstr_t {
 public:
  _bstr_t() noexcept = default;
  _bstr_t(LPCOLESTR s);
  _bstr_t(std::u16string_view s);
  // Takes the BSTR over when fCopy is false, copies it otherwise.
  _bstr_t(BSTR b, bool fCopy);
  _bstr_t(const _bstr_t& o);
  _bstr_t(_bstr_t&& o) noexcept;
  _bstr_t& operator=(const _bstr_t& o);
  _bstr_t& operator=(_bstr_t&& o) noexcept;
  ~_bstr_t();

  // The BSTR (possibly null for an empty string).
  BSTR GetBSTR() const noexcept { return m_b; }
  operator LPCOLESTR() const noexcept { return m_b ? m_b : u""; }
  UINT length() const noexcept { return SysStringLen(m_b); }
  std::u16string str() const { return std::u16string(m_b ? m_b : u"", length()); }
  BSTR* GetAddress();  // frees what is held; for [out] BSTR parameters
  BSTR Detach() noexcept;
  void Attach(BSTR b) noexcept;
  BSTR copy() const;
  bool operator==(const _bstr_t& o) const { return str() == o.str(); }

 private:
  BSTR m_b = nullptr;
};

class _variant_t : public VARIANT {
 public:
  _variant_t() noexcept { VariantInit(this); }
  _variant_t(const VARIANT& v);
  _variant_t(const _variant_t& v);
  _variant_t(_variant_t&& v) noexcept : VARIANT(v) { VariantInit(&v); }
  // Takes the VARIANT over (leaving src VT_EMPTY) when fCopy is false.
  _variant_t(VARIANT& src, bool fCopy);
  _variant_t(short v, VARTYPE vt = VT_I2);
  _variant_t(long v, VARTYPE vt = VT_I4);  // VT_I4 or VT_ERROR
  _variant_t(int v) noexcept {
    VariantInit(this);
    vt = VT_I4;
    lVal = v;
  }
  _variant_t(long long v);
  _variant_t(float v);
  _variant_t(double v, VARTYPE vt = VT_R8);  // VT_R8 or VT_DATE
  _variant_t(bool v);
  _variant_t(LPCOLESTR s);
  _variant_t(std::u16string_view s);
  _variant_t(const _bstr_t& s);
  _variant_t(const CY& cy);
  _variant_t(IDispatch* p, bool fAddRef = true);
  _variant_t(IUnknown* p, bool fAddRef = true);
  ~_variant_t() { VariantClear(this); }

  _variant_t& operator=(const _variant_t& v);
  _variant_t& operator=(_variant_t&& v) noexcept;
  _variant_t& operator=(const VARIANT& v);

  void Clear();
  void Attach(VARIANT& v);
  VARIANT Detach();
  // Converts in place (src null) or from src; throws _com_error on failure.
  void ChangeType(VARTYPE vt, const _variant_t* src = nullptr);
  // Address for [out] VARIANT parameters: clears first.
  VARIANT* GetAddress() {
    if (com_detail::OwnsNothing(vt)) VariantInit(this);
    else Clear();
    return this;
  }

  // Extractors convert a copy with VariantChangeType and throw on failure.
  operator short() const;
  operator long() const { return vt == VT_I4 ? lVal : ConvertedLong(); }
  operator int() const { return vt == VT_I4 ? lVal : ConvertedLong(); }
  operator double() const { return vt == VT_R8 ? dblVal : ConvertedDouble(); }
  operator float() const;
  operator bool() const;
  operator _bstr_t() const;
  std::u16string ToString() const;  // VT_BSTR conversion as text

 private:
  long ConvertedLong() const;
  double ConvertedDouble() const;
};

// Creates a VT_ERROR VARIANT carrying DISP_E_PARAMNOTFOUND: the "optional argument omitted" value.
_variant_t vtMissing();
