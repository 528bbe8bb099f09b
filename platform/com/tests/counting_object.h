// A small COM object for tests: counts its live instances and answers IDispatch with a
// "Value" property (DISPID_VALUE) holding whatever the test put there.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/object.h"

namespace qgtest {

// Supplies a small automation object whose one property reads and writes a variant stored in it,
// plus a shared count of the objects now alive. The constructor and destructor move that count, so
// a test can detect a leaked reference. The IDispatch methods forward to a static member table,
// which calls a handler with the object as a void pointer.
inline int g_liveObjects = 0;

class CValueObject final : public ComObject<CValueObject, IDispatch> {
 public:
  explicit CValueObject(_variant_t value = _variant_t()) : m_value(std::move(value)) { ++g_liveObjects; }
  ~CValueObject() override { --g_liveObjects; }

  HRESULT GetTypeInfoCount(UINT* n) override { return Table().GetTypeInfoCount(n); }
  HRESULT GetTypeInfo(UINT i, LCID lcid, ITypeInfo** ti) override { return Table().GetTypeInfo(i, lcid, ti); }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID lcid, DISPID* ids) override {
    return Table().GetIDsOfNames(riid, names, n, lcid, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* p, VARIANT* r, EXCEPINFO* ei,
                 UINT* argErr) override {
    return Table().Invoke(this, id, riid, lcid, flags, p, r, ei, argErr);
  }

  _variant_t m_value;

 private:
  // Built on first use and shared by the instances, so handlers reach their object through self.
  // Invoke passes this as a CValueObject*, which is the type they must cast back to.
  static const Dispatcher& Table() {
    static const Dispatcher d(u"ValueObject",
                              {{u"Value", DISPID_VALUE, DispatchKind::PropertyGet,
                                [](void* self, const DispatchArgs&, VARIANT* r) {
                                  // The caller receives its own copy, and a failed copy becomes
                                  // the result of the call.
                                  return VariantCopy(r, &static_cast<CValueObject*>(self)->m_value);
                                }},
                               {u"Value", DISPID_VALUE, DispatchKind::PropertyPut,
                                [](void* self, const DispatchArgs& a, VARIANT*) {
                                  static_cast<CValueObject*>(self)->m_value = a.Get<_variant_t>(0);
                                  return S_OK;
                                }}});
    return d;
  }
};

}  // namespace qgtest
