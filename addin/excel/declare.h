// Declaration helpers for the automation interfaces of this folder.
//
// Each property has a raw virtual accessor that returns an HRESULT (get_X / put_X), which is
// what an implementation overrides, and an inline wrapper (GetX / PutX) that throws _com_error
// on failure and returns the value, which is what the add-in calls. Exceptions therefore never
// cross a vtable: only the caller's inline wrapper throws.
#pragma once

#include "platform/com/com.h"

namespace excel::detail {
inline void Check(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}
}  // namespace excel::detail

// A VARIANT-valued property, read-only.
#define XL_VARIANT_GET(Name)                       \
  virtual HRESULT get_##Name(VARIANT* result) = 0; \
  _variant_t Get##Name() {                         \
    _variant_t v;                                  \
    ::excel::detail::Check(get_##Name(&v));        \
    return v;                                      \
  }

// A VARIANT-valued property, read and write.
#define XL_VARIANT_PROP(Name)                      \
  XL_VARIANT_GET(Name)                             \
  virtual HRESULT put_##Name(VARIANT value) = 0;   \
  void Put##Name(const _variant_t& v) { ::excel::detail::Check(put_##Name(v)); }

// A property of a plain type (long, float, double, VARIANT_BOOL), read-only.
#define XL_VALUE_GET(Type, Name)                \
  virtual HRESULT get_##Name(Type* result) = 0; \
  Type Get##Name() {                            \
    Type v{};                                   \
    ::excel::detail::Check(get_##Name(&v));     \
    return v;                                   \
  }

// A property of a plain type, read and write.
#define XL_VALUE_PROP(Type, Name)            \
  XL_VALUE_GET(Type, Name)                   \
  virtual HRESULT put_##Name(Type value) = 0; \
  void Put##Name(Type v) { ::excel::detail::Check(put_##Name(v)); }

// A text property, read-only; the wrapper gives a _bstr_t.
#define XL_BSTR_GET(Name)                       \
  virtual HRESULT get_##Name(BSTR* result) = 0; \
  _bstr_t Get##Name() {                         \
    BSTR b = nullptr;                           \
    ::excel::detail::Check(get_##Name(&b));     \
    return _bstr_t(b, false);                   \
  }

// An object-valued property, read-only; the raw accessor hands out one reference.
#define XL_OBJECT_GET(Type, Name)                \
  virtual HRESULT get_##Name(Type** result) = 0; \
  CComPtr<Type> Get##Name() {                    \
    Type* p = nullptr;                           \
    ::excel::detail::Check(get_##Name(&p));      \
    return AdoptRef(p);                          \
  }

// An object-valued property whose type is declared later (the wrapper is defined with
// XL_OBJECT_GET_DEFINE once the type is complete).
#define XL_OBJECT_GET_DEFERRED(Type, Name)       \
  virtual HRESULT get_##Name(Type** result) = 0; \
  CComPtr<Type> Get##Name();

#define XL_OBJECT_GET_DEFINE(Class, Type, Name) \
  inline CComPtr<Type> Class::Get##Name() {     \
    Type* p = nullptr;                          \
    ::excel::detail::Check(get_##Name(&p));     \
    return AdoptRef(p);                         \
  }

#define XL_INTERFACE(Name, Guid) \
  struct Name : IDispatch {      \
    static constexpr IID iid = MakeGuid(Guid);
