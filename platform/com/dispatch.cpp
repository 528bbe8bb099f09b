// IDispatch over a member table, a type information object that names its type, and the
// client helpers that call members by name.
#include "platform/com/dispatch.h"

#include <exception>
#include <new>
#include <utility>

namespace {

// Answers IDispatch calls from a vector of members and makes such calls on other objects. On the
// serving side a name is resolved to a DISPID, then Invoke picks the entry by DISPID and kind,
// checks the argument count, runs the handler and turns its failures into an HRESULT or EXCEPINFO.
// Argument conversion failures travel from Convert to Invoke as DispatchArgError. The client side
// mirrors this: DispatchInvoke resolves the name, and InvokeById reverses the arguments and turns
// a failed call back into _com_error.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Only A to Z are folded, so names that differ in the case of an accented letter do not match.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// A put never matches get or method flags; this is how Invoke tells apart a get and a put that
// share one DISPID.
bool KindAccepts(DispatchKind kind, WORD flags) {
  switch (kind) {
    case DispatchKind::Method:
    case DispatchKind::PropertyGet:
      return (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0;
    case DispatchKind::PropertyPut:
      return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  }
  return false;
}

// Fills EXCEPINFO for a handler's failure.
void FillException(EXCEPINFO* ei, HRESULT hr, const std::u16string& source, const std::u16string& description) {
  *ei = EXCEPINFO{};
  ei->scode = hr;
  // Both strings pass to whoever supplied the EXCEPINFO, who must free them as InvokeById does.
  ei->bstrSource = SysAllocStringFromView(source);
  ei->bstrDescription = SysAllocStringFromView(description);
}

}  // namespace

bool DispatchArgs::IsMissing(UINT i) const noexcept {
  // Tested before indexing, since operator[] requires i below size().
  if (i >= size()) return true;
  const VARIANT& v = (*this)[i];
  return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

void DispatchArgs::Convert(UINT i, VARTYPE vt, VARIANT* out) const {
  if (IsMissing(i)) throw DispatchArgError{DISP_E_PARAMNOTFOUND, i};
  HRESULT hr = VariantChangeType(out, &(*this)[i], 0, vt);
  if (FAILED(hr)) {
    // Automation reports every failed argument conversion except overflow as a type mismatch.
    throw DispatchArgError{hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH, i};
  }
}

// ---- Dispatcher -----------------------------------------------------------------------------

Dispatcher::Dispatcher(std::u16string typeName, std::vector<DispatchMember> members)
    : m_typeName(std::move(typeName)), m_members(std::move(members)) {}

// The kind must match exactly here, whereas Invoke lets methods and property gets stand in for
// each other.
const DispatchMember* Dispatcher::Find(std::u16string_view name, DispatchKind kind) const {
  for (const auto& m : m_members)
    if (m.kind == kind && EqualsNoCase(m.name, name)) return &m;
  return nullptr;
}

HRESULT Dispatcher::GetTypeInfoCount(UINT* pctinfo) const {
  if (!pctinfo) return E_INVALIDARG;
  *pctinfo = 1;
  return S_OK;
}

HRESULT Dispatcher::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) const {
  if (!ppTInfo) return E_INVALIDARG;
  *ppTInfo = nullptr;
  if (iTInfo != 0) return DISP_E_BADINDEX;
  std::vector<std::pair<MEMBERID, std::u16string>> names;
  // The names are copied, so the type information object does not depend on this Dispatcher's
  // lifetime. A get and put sharing a DISPID both go in; GetDocumentation stops at the first.
  for (const auto& m : m_members) names.emplace_back(m.dispid, m.name);
  try {
    *ppTInfo = MakeCom<CTypeInfoName>(m_typeName, std::move(names)).Detach();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT Dispatcher::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) const {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  // With no names the arrays are not touched, so null pointers are accepted.
  if (cNames == 0) return S_OK;
  if (!rgszNames || !rgDispId) return E_INVALIDARG;
  HRESULT hr = S_OK;
  rgDispId[0] = DISPID_UNKNOWN;
  if (rgszNames[0]) {
    for (const auto& m : m_members) {
      // The first match is enough, because a property's get and put share a DISPID.
      if (EqualsNoCase(m.name, rgszNames[0])) {
        rgDispId[0] = m.dispid;
        break;
      }
    }
  }
  if (rgDispId[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  // Parameter names are not known to the table.
  for (UINT i = 1; i < cNames; ++i) {
    // One extra name fails the whole call, yet rgDispId[0] keeps the id found above: a known
    // member plus one parameter name gives its DISPID, DISPID_UNKNOWN and DISP_E_UNKNOWNNAME.
    rgDispId[i] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT Dispatcher::Invoke(void* self, DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) const {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  // A null pDispParams is served as a call without arguments.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  DISPPARAMS* params = pDispParams ? pDispParams : &none;
  if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
  if (params->cNamedArgs > params->cArgs) return E_INVALIDARG;

  const DispatchMember* member = nullptr;
  for (const auto& m : m_members) {
    if (m.dispid == dispIdMember && KindAccepts(m.kind, wFlags)) {
      member = &m;
      break;
    }
  }
  if (!member) return DISP_E_MEMBERNOTFOUND;

  const bool put = member->kind == DispatchKind::PropertyPut;
  if (put) {
    // The value of a put travels as the named argument DISPID_PROPERTYPUT in rgvarg[0]; callers
    // that pass it positionally (no named argument) are served too.
    if (params->cArgs == 0) return DISP_E_PARAMNOTFOUND;
    if (params->cNamedArgs > 1 ||
        (params->cNamedArgs == 1 && (!params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
      return DISP_E_NONAMEDARGS;
  } else if (params->cNamedArgs) {
    return DISP_E_NONAMEDARGS;
  }
  // The value of a put is not counted in the member's cArgs. The check above ensures at least one
  // argument, so the subtraction cannot wrap.
  const UINT given = params->cArgs - (put ? 1 : 0);
  // With cArgs 3 and cOptional 1, two or three arguments pass; one fails because 1 + 1 < 3. Adding
  // avoids an unsigned subtraction that could wrap.
  if (given > member->cArgs || given + member->cOptional < member->cArgs) return DISP_E_BADPARAMCOUNT;

  // Natural order for the handler: a put's value (rgvarg[0]) comes after the index arguments,
  // which is where it already sits in reversed order.
  DispatchArgs args(params);
  // The handler fills a local, so on failure pVarResult stays untouched and a partial result is
  // freed by the destructor.
  _variant_t result;
  HRESULT hr;
  try {
    hr = member->handler(self, args, &result);
  } catch (const DispatchArgError& e) {
    // Natural order back to rgvarg order: with three arguments, index 0 is reported as 2.
    if (puArgErr) *puArgErr = params->cArgs - 1 - e.index;
    return e.hr;
  } catch (const _com_error& e) {
    // With an EXCEPINFO the real code moves into scode; without one it is returned directly and
    // the description is lost.
    if (pExcepInfo) {
      FillException(pExcepInfo, e.Error(), m_typeName, e.Description());
      return DISP_E_EXCEPTION;
    }
    return e.Error();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    // No exception crosses the interface: it becomes E_FAIL carrying its text.
    if (pExcepInfo) {
      std::u16string text;
      // Each byte is widened on its own. The unsigned cast prevents sign extension where char is
      // signed: 0xE9 becomes 0x00E9, not 0xFFE9.
      for (const char* p = e.what(); *p; ++p) text.push_back(static_cast<unsigned char>(*p));
      FillException(pExcepInfo, E_FAIL, m_typeName, text);
      return DISP_E_EXCEPTION;
    }
    return E_FAIL;
  } catch (...) {
    return E_UNEXPECTED;
  }
  if (FAILED(hr)) {
    if (pExcepInfo) {
      // A returned HRESULT has no description of its own, so the system's message text stands in.
      FillException(pExcepInfo, hr, m_typeName, FormatHResultMessage(hr));
      return DISP_E_EXCEPTION;
    }
    return hr;
  }
  if (pVarResult) {
    // Whatever pVarResult held is not freed. Detach then hands over the contents, so the
    // destructor of result does not release them.
    VariantInit(pVarResult);
    *pVarResult = result.Detach();
  }
  // Returning hr rather than S_OK preserves other success codes such as S_FALSE.
  return hr;
}

// ---- CTypeInfoName --------------------------------------------------------------------------

CTypeInfoName::CTypeInfoName(std::u16string typeName, std::vector<std::pair<MEMBERID, std::u16string>> members)
    : m_typeName(std::move(typeName)), m_members(std::move(members)) {}

HRESULT CTypeInfoName::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                        DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
  const std::u16string* name = nullptr;
  if (memid == MEMBERID_NIL) {
    name = &m_typeName;
  } else {
    for (const auto& [id, n] : m_members)
      if (id == memid) {
        name = &n;
        break;
      }
  }
  // For an unknown id the out parameters are left unwritten; for a known one, each may be null and
  // is then skipped.
  if (!name) return TYPE_E_ELEMENTNOTFOUND;
  if (pBstrName) {
    *pBstrName = SysAllocStringFromView(*name);
    if (!*pBstrName) return E_OUTOFMEMORY;
  }
  if (pBstrDocString) *pBstrDocString = nullptr;
  if (pdwHelpContext) *pdwHelpContext = 0;
  if (pBstrHelpFile) *pBstrHelpFile = nullptr;
  return S_OK;
}

// ---- client side ----------------------------------------------------------------------------

DISPID DispatchIdOf(IDispatch* obj, std::u16string_view name) {
  if (!obj) _com_issue_error(E_POINTER);
  // GetIDsOfNames takes a writable, null-terminated string, and a string_view guarantees neither.
  std::u16string copy(name);
  LPOLESTR names[1] = {copy.data()};
  DISPID id = DISPID_UNKNOWN;
  ThrowIfFailed(obj->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
  return id;
}

namespace {

void InvokeById(IDispatch* obj, DISPID id, WORD flags, const _variant_t* args, UINT count, bool put,
                VARIANT* result) {
  std::vector<VARIANT> reversed(count);
  // With three arguments, args[0] lands in reversed[2]. These plain VARIANTs are not cleared, so
  // args remains the owner.
  for (UINT i = 0; i < count; ++i) reversed[count - 1 - i] = args[i];  // shallow: args outlive the call
  DISPID named = DISPID_PROPERTYPUT;
  // For a put, the single named argument describes rgvarg[0], which is the last of args, so the
  // value must come after any index arguments.
  DISPPARAMS dp{reversed.data(), put ? &named : nullptr, count, put ? 1u : 0u};
  EXCEPINFO ei{};
  UINT argErr = 0;
  VARIANT local;
  VariantInit(&local);
  // When the caller wants no result, local receives it and is cleared afterwards, so a returned
  // string or object does not leak.
  HRESULT hr = obj->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &dp, result ? result : &local, &ei, &argErr);
  VariantClear(&local);
  if (hr == DISP_E_EXCEPTION) {
    // The object may postpone filling the structure, so this must run before any other field is
    // read.
    if (ei.pfnDeferredFillIn) ei.pfnDeferredFillIn(&ei);
    // scode takes precedence; otherwise a wCode of 5 becomes 0x80040205, the range that
    // _com_error::WCode maps back.
    HRESULT code = ei.scode ? ei.scode
                            : (ei.wCode ? static_cast<HRESULT>(0x80040200u + ei.wCode) : DISP_E_EXCEPTION);
    // The text is copied out before its BSTR is freed below.
    std::u16string description(BstrView(ei.bstrDescription));
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrHelpFile);
    throw _com_error(code, std::move(description));
  }
  ThrowIfFailed(hr);
}

}  // namespace

void DispatchInvoke(IDispatch* obj, std::u16string_view name, WORD flags, std::initializer_list<_variant_t> args,
                    VARIANT* result) {
  DISPID id = DispatchIdOf(obj, name);
  // The flags alone decide whether the last argument is sent as the named put value.
  bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  InvokeById(obj, id, flags, args.begin(), static_cast<UINT>(args.size()), put, result);
}

_variant_t DispatchGet(IDispatch* obj, std::u16string_view name, std::initializer_list<_variant_t> args) {
  _variant_t r;
  DispatchInvoke(obj, name, DISPATCH_PROPERTYGET, args, r.GetAddress());
  return r;
}

void DispatchPut(IDispatch* obj, std::u16string_view name, const _variant_t& value) {
  DispatchInvoke(obj, name, DISPATCH_PROPERTYPUT, {value}, nullptr);
}

_variant_t DispatchCall(IDispatch* obj, std::u16string_view name, std::initializer_list<_variant_t> args) {
  _variant_t r;
  DispatchInvoke(obj, name, DISPATCH_METHOD, args, r.GetAddress());
  return r;
}
