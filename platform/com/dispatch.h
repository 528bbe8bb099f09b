// IDispatch by name, both sides.
//
// Server side: a Dispatcher holds a table of members and answers GetIDsOfNames and Invoke for
// an object, so a dual interface's IDispatch methods are four one-line forwards:
//
//   static const Dispatcher kDispatch(u"IXQGAddin", {
//       {u"OnRibbonFinish", 3, DispatchKind::Method,
//        [](void* self, const DispatchArgs& a, VARIANT*) {
//          return static_cast<CXQGAddin*>(self)->OnRibbonFinish(a.Get<CComPtr<IDispatch>>(0));
//        }, 1},
//   });
//   HRESULT Invoke(...) override { return kDispatch.Invoke(this, dispid, riid, lcid, ...); }
//
// Names compare without regard to case. Arguments reach the handler in natural order (0 is the
// first argument), not in the reverse order of DISPPARAMS::rgvarg.
//
// Client side: DispatchGet / DispatchPut / DispatchCall look a member up by name and invoke it,
// throwing _com_error on failure (with the object's description when it raised an exception).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/comutil.h"
#include "platform/com/object.h"

enum class DispatchKind {
  Method,       // DISPATCH_METHOD (also reached with DISPATCH_PROPERTYGET, as script callers do)
  PropertyGet,  // DISPATCH_PROPERTYGET (also reached with DISPATCH_METHOD)
  PropertyPut,  // DISPATCH_PROPERTYPUT or DISPATCH_PROPERTYPUTREF; the value is the last argument
};

// Thrown by DispatchArgs::Get when an argument cannot be converted; Invoke turns it into its
// HRESULT and reports the argument's position in rgvarg through puArgErr.
struct DispatchArgError {
  HRESULT hr;
  UINT index;  // natural order
};

// The positional arguments of one Invoke call, in natural order.
class DispatchArgs {
 public:
  explicit DispatchArgs(const DISPPARAMS* params) noexcept : m_params(params) {}

  UINT size() const noexcept { return m_params ? m_params->cArgs : 0; }
  // Argument i (0 = first). i must be below size().
  const VARIANT& operator[](UINT i) const noexcept { return m_params->rgvarg[m_params->cArgs - 1 - i]; }
  // True when argument i was not passed or was passed as the "missing" marker
  // (VT_ERROR DISP_E_PARAMNOTFOUND).
  bool IsMissing(UINT i) const noexcept;
  // Argument i converted to T with VariantChangeType (VT_BYREF arguments are read through).
  // T: short, int, long, long long, unsigned, double, float, bool, _bstr_t, std::u16string,
  // _variant_t, CComPtr<IDispatch>, CComPtr<IUnknown>. Throws DispatchArgError
  // (DISP_E_PARAMNOTFOUND when absent, DISP_E_TYPEMISMATCH / DISP_E_OVERFLOW when it does not
  // convert).
  template <class T>
  T Get(UINT i) const;
  // As Get, but `fallback` when the argument is missing.
  template <class T>
  T GetOr(UINT i, T fallback) const {
    return IsMissing(i) ? fallback : Get<T>(i);
  }

  const DISPPARAMS* params() const noexcept { return m_params; }

 private:
  // Converts argument i to vt into out; throws DispatchArgError.
  void Convert(UINT i, VARTYPE vt, VARIANT* out) const;
  const DISPPARAMS* m_params;
};

// Argument i of params (natural order) converted to T; see DispatchArgs::Get.
template <class T>
T GetArg(const DISPPARAMS* params, UINT i) {
  return DispatchArgs(params).Get<T>(i);
}

// A member's handler: the object (as passed to Dispatcher::Invoke), the arguments, and the
// result to fill (never null; VT_EMPTY on entry). Returns S_OK or a failure HRESULT; it may also
// throw _com_error, whose description then reaches the caller.
using DispatchHandler = std::function<HRESULT(void* self, const DispatchArgs& args, VARIANT* result)>;

// A handler written against the object's own type:
//   DispatchOn<CFoo>([](CFoo& foo, const DispatchArgs& a, VARIANT* r) { return foo.Bar(a.Get<long>(0)); })
// `self` must be the T* that the object passes to Dispatcher::Invoke.
template <class T, class F>
DispatchHandler DispatchOn(F f) {
  return [f = std::move(f)](void* self, const DispatchArgs& args, VARIANT* result) -> HRESULT {
    return f(*static_cast<T*>(self), args, result);
  };
}

struct DispatchMember {
  std::u16string name;
  DISPID dispid;
  DispatchKind kind;
  DispatchHandler handler;
  UINT cArgs = 0;      // parameters, the value of a property put not counted
  UINT cOptional = 0;  // how many of the trailing cArgs parameters may be omitted
};

class Dispatcher {
 public:
  // typeName is what GetTypeInfo's ITypeInfo documents (GetDocumentation(MEMBERID_NIL)).
  // A property's get and put share a name and DISPID.
  Dispatcher(std::u16string typeName, std::vector<DispatchMember> members);

  const std::u16string& TypeName() const noexcept { return m_typeName; }

  // IDispatch::GetTypeInfoCount: 1.
  HRESULT GetTypeInfoCount(UINT* pctinfo) const;
  // IDispatch::GetTypeInfo: a new ITypeInfo naming the type (DISP_E_BADINDEX for iTInfo != 0).
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) const;
  // IDispatch::GetIDsOfNames: the first name is a member, case-insensitive; further names (named
  // parameters) are not supported. Unknown names get DISPID_UNKNOWN and DISP_E_UNKNOWNNAME.
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) const;
  // IDispatch::Invoke on `self`. DISP_E_MEMBERNOTFOUND for an unknown DISPID or a kind the
  // member lacks, DISP_E_BADPARAMCOUNT for a wrong argument count, DISP_E_NONAMEDARGS for named
  // arguments (other than DISPID_PROPERTYPUT on a put), DISP_E_UNKNOWNINTERFACE for riid other
  // than IID_NULL; an argument that does not convert sets *puArgErr to its rgvarg index. A
  // handler's failure is DISP_E_EXCEPTION with EXCEPINFO filled when pExcepInfo is given, else
  // the handler's HRESULT. *pVarResult is an [out] value: it is overwritten, not freed, so callers
  // pass an empty VARIANT (or clear it first).
  HRESULT Invoke(void* self, DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) const;

  // The member of that name (case-insensitive) and kind, or null.
  const DispatchMember* Find(std::u16string_view name, DispatchKind kind) const;

 private:
  std::u16string m_typeName;
  std::vector<DispatchMember> m_members;
};

// A type information object that knows the name of its type and, optionally, its members'
// names: GetDocumentation(MEMBERID_NIL) gives the type name, a known member id its name, any
// other id TYPE_E_ELEMENTNOTFOUND.
class CTypeInfoName final : public ComObject<CTypeInfoName, ITypeInfo> {
 public:
  explicit CTypeInfoName(std::u16string typeName, std::vector<std::pair<MEMBERID, std::u16string>> members = {});
  HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                           BSTR* pBstrHelpFile) override;

 private:
  std::u16string m_typeName;
  std::vector<std::pair<MEMBERID, std::u16string>> m_members;
};

// ---- client side ----------------------------------------------------------------------------

// The DISPID of a member name; throws _com_error (DISP_E_UNKNOWNNAME) when the object has none.
DISPID DispatchIdOf(IDispatch* obj, std::u16string_view name);
// Invokes a member by name with arguments in natural order (they are passed reversed in
// rgvarg, as Automation requires). result may be null. Throws _com_error on failure; when the
// object raised an exception (DISP_E_EXCEPTION) the error carries its scode and description.
void DispatchInvoke(IDispatch* obj, std::u16string_view name, WORD flags, std::initializer_list<_variant_t> args,
                    VARIANT* result);
// Reads a property (with optional index arguments).
_variant_t DispatchGet(IDispatch* obj, std::u16string_view name, std::initializer_list<_variant_t> args = {});
// Writes a property: the value travels as the named argument DISPID_PROPERTYPUT.
void DispatchPut(IDispatch* obj, std::u16string_view name, const _variant_t& value);
// Calls a method and returns its result.
_variant_t DispatchCall(IDispatch* obj, std::u16string_view name, std::initializer_list<_variant_t> args = {});

// ---- DispatchArgs::Get ----------------------------------------------------------------------

namespace qg::com::detail {
template <class T>
struct ArgTraits;
template <>
struct ArgTraits<short> {
  static constexpr VARTYPE vt = VT_I2;
  static short From(VARIANT& v) { return v.iVal; }
};
template <>
struct ArgTraits<int> {
  static constexpr VARTYPE vt = VT_I4;
  static int From(VARIANT& v) { return v.lVal; }
};
template <>
struct ArgTraits<long> {
  static constexpr VARTYPE vt = VT_I4;
  static long From(VARIANT& v) { return v.lVal; }
};
template <>
struct ArgTraits<long long> {
  static constexpr VARTYPE vt = VT_I8;
  static long long From(VARIANT& v) { return v.llVal; }
};
template <>
struct ArgTraits<unsigned> {
  static constexpr VARTYPE vt = VT_UI4;
  static unsigned From(VARIANT& v) { return v.ulVal; }
};
template <>
struct ArgTraits<double> {
  static constexpr VARTYPE vt = VT_R8;
  static double From(VARIANT& v) { return v.dblVal; }
};
template <>
struct ArgTraits<float> {
  static constexpr VARTYPE vt = VT_R4;
  static float From(VARIANT& v) { return v.fltVal; }
};
template <>
struct ArgTraits<bool> {
  static constexpr VARTYPE vt = VT_BOOL;
  static bool From(VARIANT& v) { return v.boolVal != VARIANT_FALSE; }
};
template <>
struct ArgTraits<_bstr_t> {
  static constexpr VARTYPE vt = VT_BSTR;
  static _bstr_t From(VARIANT& v) { return _bstr_t(std::exchange(v.bstrVal, nullptr), false); }
};
template <>
struct ArgTraits<std::u16string> {
  static constexpr VARTYPE vt = VT_BSTR;
  static std::u16string From(VARIANT& v) { return std::u16string(BstrView(v.bstrVal)); }
};
template <>
struct ArgTraits<CComPtr<IDispatch>> {
  static constexpr VARTYPE vt = VT_DISPATCH;
  static CComPtr<IDispatch> From(VARIANT& v) { return AdoptRef(std::exchange(v.pdispVal, nullptr)); }
};
template <>
struct ArgTraits<CComPtr<IUnknown>> {
  static constexpr VARTYPE vt = VT_UNKNOWN;
  static CComPtr<IUnknown> From(VARIANT& v) { return AdoptRef(std::exchange(v.punkVal, nullptr)); }
};
}  // namespace qg::com::detail

template <class T>
T DispatchArgs::Get(UINT i) const {
  if constexpr (std::is_same_v<T, _variant_t>) {
    if (i >= size()) throw DispatchArgError{DISP_E_PARAMNOTFOUND, i};
    _variant_t v;
    if (FAILED(VariantCopyInd(&v, &(*this)[i]))) throw DispatchArgError{DISP_E_TYPEMISMATCH, i};
    return v;
  } else {
    using Traits = qg::com::detail::ArgTraits<T>;
    VARIANT v;
    VariantInit(&v);
    Convert(i, Traits::vt, &v);
    T r = Traits::From(v);
    VariantClear(&v);
    return r;
  }
}
