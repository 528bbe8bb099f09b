// SAFEARRAY: arrays of any dimension count with per-dimension lower bounds.
//
// Layout, as Automation has it:
// - SafeArrayCreate takes its bounds leftmost dimension first, but the descriptor stores them
//   reversed: psa->rgsabound[0] is the rightmost dimension, rgsabound[cDims - 1] the leftmost.
// - Index lists (SafeArrayGetElement & co.) are leftmost first, and elements are stored with the
//   leftmost index varying fastest. An Excel Range.Value array indexed (row, column) from 1 thus
//   keeps each column contiguous: (r, c) is element (r - 1) + (c - 1) * rows.
// The descriptor and the data are separate allocations; elements start zeroed (VT_EMPTY
// VARIANTs, null BSTRs and interfaces).
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/com/variant.h"

namespace {

// Element size of an array of vt, or 0 when arrays of vt are not supported.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void*);
    case VT_DECIMAL: return sizeof(DECIMAL);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

USHORT FeatureFlags(VARTYPE vt) {
  USHORT f = FADF_HAVEVARTYPE;
  switch (vt) {
    case VT_BSTR: f |= FADF_BSTR; break;
    case VT_UNKNOWN: f |= FADF_UNKNOWN; break;
    case VT_DISPATCH: f |= FADF_DISPATCH; break;
    case VT_VARIANT: f |= FADF_VARIANT; break;
    default: break;
  }
  return f;
}

std::size_t DescriptorSize(UINT cDims) { return sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND); }

// Number of elements, or false when the total size would not fit in memory.
bool ElementCount(const SAFEARRAY* psa, std::size_t* count) {
  std::size_t n = 1;
  for (UINT i = 0; i < psa->cDims; ++i) {
    std::size_t c = psa->rgsabound[i].cElements;
    if (c != 0 && n > std::numeric_limits<std::size_t>::max() / c) return false;
    n *= c;
  }
  if (psa->cbElements && n > std::numeric_limits<std::size_t>::max() / 2 / psa->cbElements) return false;
  *count = n;
  return true;
}

// Frees what each element owns and zeroes it.
void ClearElements(SAFEARRAY* psa, std::size_t count) {
  if (!psa->pvData) return;
  auto* base = static_cast<unsigned char*>(psa->pvData);
  for (std::size_t i = 0; i < count; ++i) {
    void* e = base + i * psa->cbElements;
    switch (psa->vt) {
      case VT_BSTR: SysFreeString(*static_cast<BSTR*>(e)); break;
      case VT_DISPATCH: case VT_UNKNOWN:
        if (auto* p = *static_cast<IUnknown**>(e)) p->Release();
        break;
      case VT_VARIANT: VariantClear(static_cast<VARIANT*>(e)); break;
      default: break;
    }
  }
  std::memset(base, 0, count * psa->cbElements);
}

// Address of the element at rgIndices (leftmost first), or null when an index is out of bounds.
void* ElementAt(SAFEARRAY* psa, const LONG* rgIndices) {
  std::size_t offset = 0;
  std::size_t stride = 1;
  for (UINT d = 0; d < psa->cDims; ++d) {
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - d];
    long long rel = static_cast<long long>(rgIndices[d]) - b.lLbound;
    if (rel < 0 || rel >= static_cast<long long>(b.cElements)) return nullptr;
    offset += static_cast<std::size_t>(rel) * stride;
    stride *= b.cElements;
  }
  return static_cast<unsigned char*>(psa->pvData) + offset * psa->cbElements;
}

// Copies one element, taking new references (src and dest of psa's element type).
HRESULT CopyElement(VARTYPE vt, ULONG size, const void* src, void* dest) {
  switch (vt) {
    case VT_BSTR: {
      BSTR s = *static_cast<const BSTR*>(src);
      BSTR copy = nullptr;
      if (s && !(copy = SysAllocStringLen(s, SysStringLen(s)))) return E_OUTOFMEMORY;
      *static_cast<BSTR*>(dest) = copy;
      return S_OK;
    }
    case VT_DISPATCH: case VT_UNKNOWN: {
      IUnknown* p = *static_cast<IUnknown* const*>(src);
      if (p) p->AddRef();
      *static_cast<IUnknown**>(dest) = p;
      return S_OK;
    }
    case VT_VARIANT:
      VariantInit(static_cast<VARIANT*>(dest));
      return VariantCopy(static_cast<VARIANT*>(dest), static_cast<const VARIANT*>(src));
    default:
      std::memcpy(dest, src, size);
      return S_OK;
  }
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound) {
  ULONG size = ElementSize(vt);
  if (!size || cDims == 0 || cDims > 0xFFFF || !rgsabound) return nullptr;
  auto* psa = static_cast<SAFEARRAY*>(std::calloc(1, DescriptorSize(cDims)));
  if (!psa) return nullptr;
  psa->cDims = static_cast<USHORT>(cDims);
  psa->fFeatures = FeatureFlags(vt);
  psa->cbElements = size;
  psa->vt = vt;
  for (UINT i = 0; i < cDims; ++i) psa->rgsabound[cDims - 1 - i] = rgsabound[i];
  std::size_t count;
  if (!ElementCount(psa, &count)) {
    std::free(psa);
    return nullptr;
  }
  psa->pvData = std::calloc(count ? count : 1, size);
  if (!psa->pvData) {
    std::free(psa);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND b{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &b);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  std::size_t count = 0;
  ElementCount(psa, &count);
  ClearElements(psa, count);
  std::free(psa->pvData);
  std::free(psa);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  std::size_t count;
  if (!ElementCount(psa, &count) || psa->cDims == 0) return E_INVALIDARG;
  auto* copy = static_cast<SAFEARRAY*>(std::malloc(DescriptorSize(psa->cDims)));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, psa, DescriptorSize(psa->cDims));
  copy->cLocks = 0;
  copy->pvData = std::calloc(count ? count : 1, psa->cbElements);
  if (!copy->pvData) {
    std::free(copy);
    return E_OUTOFMEMORY;
  }
  auto* from = static_cast<const unsigned char*>(psa->pvData);
  auto* to = static_cast<unsigned char*>(copy->pvData);
  for (std::size_t i = 0; i < count; ++i) {
    HRESULT hr = CopyElement(psa->vt, psa->cbElements, from + i * psa->cbElements, to + i * psa->cbElements);
    if (FAILED(hr)) {
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *ppsaOut = copy;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
  *plUbound = static_cast<LONG>(static_cast<long long>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  *pvt = psa->vt;
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks >= 0xFFFF) return E_UNEXPECTED;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** ppvData) {
  if (!psa || !rgIndices || !ppvData) return E_INVALIDARG;
  void* p = ElementAt(psa, rgIndices);
  if (!p) return DISP_E_BADINDEX;
  *ppvData = p;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices || !pv) return E_INVALIDARG;
  void* e = ElementAt(psa, rgIndices);
  if (!e) return DISP_E_BADINDEX;
  SafeArrayLock(psa);
  HRESULT hr = CopyElement(psa->vt, psa->cbElements, e, pv);
  SafeArrayUnlock(psa);
  return hr;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices) return E_INVALIDARG;
  // For BSTR and interface arrays pv is the BSTR or the pointer itself; otherwise it points at
  // the value.
  if (!pv && psa->vt != VT_BSTR && psa->vt != VT_DISPATCH && psa->vt != VT_UNKNOWN) return E_INVALIDARG;
  void* e = ElementAt(psa, rgIndices);
  if (!e) return DISP_E_BADINDEX;
  SafeArrayLock(psa);
  HRESULT hr = S_OK;
  switch (psa->vt) {
    case VT_BSTR: {
      BSTR s = static_cast<BSTR>(pv);
      BSTR copy = nullptr;
      if (s && !(copy = SysAllocStringLen(s, SysStringLen(s)))) {
        hr = E_OUTOFMEMORY;
        break;
      }
      SysFreeString(*static_cast<BSTR*>(e));
      *static_cast<BSTR*>(e) = copy;
      break;
    }
    case VT_DISPATCH: case VT_UNKNOWN: {
      auto* p = static_cast<IUnknown*>(pv);
      if (p) p->AddRef();
      IUnknown* old = *static_cast<IUnknown**>(e);
      *static_cast<IUnknown**>(e) = p;
      if (old) old->Release();
      break;
    }
    case VT_VARIANT:
      hr = VariantCopy(static_cast<VARIANT*>(e), static_cast<const VARIANT*>(pv));
      break;
    default:
      std::memcpy(e, pv, psa->cbElements);
      break;
  }
  SafeArrayUnlock(psa);
  return hr;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  HRESULT hr = SafeArrayLock(psa);
  if (FAILED(hr)) return hr;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }
