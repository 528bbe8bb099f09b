// IDispatch of the add-in object: the methods of IXQGAddin by name, so that ribbon callbacks
// and automation clients that only know names reach them.
#include <array>

#include "addin/xqg_addin.h"

namespace {

struct Method {
  const WCHAR* name;
  DISPID id;
};

constexpr std::array<Method, 13> kMethods{{
    {u"LoadAutoCADImage", 1},
    {u"GetAutoCADImage", 2},
    {u"OnRibbonFinish", 3},
    {u"OnRibbonRangeImport", 4},
    {u"OnRibbonOptions", 5},
    {u"OnRibbonHelp", 6},
    {u"InitApp", 7},
    {u"Quillgrid_Finish", 8},
    {u"Quillgrid_RangeImport", 9},
    {u"Quillgrid_Option", 10},
    {u"Quillgrid_Help", 11},
    {u"UninitApp", 12},
    {u"ImportWorksheet", 13},
}};

WCHAR Fold(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 32) : c; }

bool SameName(LPCOLESTR a, LPCOLESTR b) {
  for (; *a && *b; ++a, ++b)
    if (Fold(*a) != Fold(*b)) return false;
  return *a == *b;
}

// The argument at position index (0 = the first), converted to type vt.
HRESULT Arg(DISPPARAMS* params, UINT index, VARTYPE vt, VARIANT* out, UINT* argErr) {
  VariantInit(out);
  UINT slot = params->cArgs - 1 - index;  // arguments arrive last first
  HRESULT hr = VariantChangeType(out, &params->rgvarg[slot], 0, vt);
  if (FAILED(hr) && argErr) *argErr = slot;
  return hr;
}

}  // namespace

HRESULT CXQGAddin::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo) return E_POINTER;
  *pctinfo = 0;
  return S_OK;
}

HRESULT CXQGAddin::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo) *ppTInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT CXQGAddin::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
  if (!rgszNames || !rgDispId || cNames == 0) return E_INVALIDARG;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
  for (const Method& m : kMethods) {
    if (SameName(rgszNames[0], m.name)) {
      rgDispId[0] = m.id;
      break;
    }
  }
  if (rgDispId[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  if (cNames > 1) hr = DISP_E_UNKNOWNNAME;  // no named arguments
  return hr;
}

HRESULT CXQGAddin::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                          VARIANT* pVarResult, EXCEPINFO*, UINT* puArgErr) {
  if (!(wFlags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  DISPPARAMS* params = pDispParams ? pDispParams : &none;
  if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
  if (pVarResult) VariantInit(pVarResult);

  auto expect = [&](UINT count) { return params->cArgs == count ? S_OK : DISP_E_BADPARAMCOUNT; };
  // Calls a method whose one argument is an IDispatch (a ribbon control or the application).
  auto withDispatch = [&](auto method) -> HRESULT {
    if (HRESULT hr = expect(1); FAILED(hr)) return hr;
    _variant_t arg;
    HRESULT hr = Arg(params, 0, VT_DISPATCH, &arg, puArgErr);
    if (FAILED(hr)) return hr;
    return (this->*method)(arg.pdispVal);
  };
  auto noArgs = [&](auto method) -> HRESULT {
    if (HRESULT hr = expect(0); FAILED(hr)) return hr;
    return (this->*method)();
  };
  // A method returning a picture: hands it back as a VT_DISPATCH result.
  auto picture = [&](HRESULT hr, IPictureDisp* p) -> HRESULT {
    if (pVarResult && p) {
      pVarResult->vt = VT_DISPATCH;
      pVarResult->pdispVal = p;
    } else if (p) {
      p->Release();
    }
    return hr;
  };

  switch (dispIdMember) {
    case 1: {
      if (HRESULT hr = expect(1); FAILED(hr)) return hr;
      _variant_t id;
      HRESULT hr = Arg(params, 0, VT_BSTR, &id, puArgErr);
      if (FAILED(hr)) return hr;
      IPictureDisp* p = nullptr;
      hr = LoadAutoCADImage(&id.bstrVal, &p);  // before p is read: argument order is unspecified
      return picture(hr, p);
    }
    case 2: {
      if (HRESULT hr = expect(1); FAILED(hr)) return hr;
      _variant_t control;
      HRESULT hr = Arg(params, 0, VT_DISPATCH, &control, puArgErr);
      if (FAILED(hr)) return hr;
      IPictureDisp* p = nullptr;
      hr = GetAutoCADImage(control.pdispVal, &p);
      return picture(hr, p);
    }
    case 3: return withDispatch(&CXQGAddin::OnRibbonFinish);
    case 4: return withDispatch(&CXQGAddin::OnRibbonRangeImport);
    case 5: return withDispatch(&CXQGAddin::OnRibbonOptions);
    case 6: return withDispatch(&CXQGAddin::OnRibbonHelp);
    case 7: return withDispatch(&CXQGAddin::InitApp);
    case 8: return noArgs(&CXQGAddin::Quillgrid_Finish);
    case 9: return noArgs(&CXQGAddin::Quillgrid_RangeImport);
    case 10: return noArgs(&CXQGAddin::Quillgrid_Option);
    case 11: return noArgs(&CXQGAddin::Quillgrid_Help);
    case 12: return noArgs(&CXQGAddin::UninitApp);
    case 13: {
      if (HRESULT hr = expect(1); FAILED(hr)) return hr;
      _variant_t flag;
      HRESULT hr = Arg(params, 0, VT_I4, &flag, puArgErr);
      if (FAILED(hr)) return hr;
      return ImportWorksheet(flag.lVal);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
