// VariantInit, VariantClear, VariantCopy and conversions involving objects.
#include <gtest/gtest.h>

#include "platform/com/tests/counting_object.h"
#include "platform/com/tests/variant_helpers.h"

using namespace qgtest;

namespace {

TEST(Variant, InitAndClear) {
  VARIANT v;
  std::memset(&v, 0xAB, sizeof v);
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"owned");
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
  v.vt = 0x7F;
  EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
}

TEST(Variant, CopyDuplicatesBstr) {
  _variant_t src = Str(u"text");
  VARIANT dest;
  VariantInit(&dest);
  ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
  EXPECT_EQ(dest.vt, VT_BSTR);
  EXPECT_NE(dest.bstrVal, src.bstrVal);
  EXPECT_EQ(BstrView(dest.bstrVal), u"text");
  // Copying over an owned value frees the old one (leak checkers see it) and keeps the new.
  ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
  EXPECT_EQ(BstrView(dest.bstrVal), u"text");
  VariantClear(&dest);
  // Self-copy is a no-op.
  EXPECT_EQ(VariantCopy(&src, &src), S_OK);
  EXPECT_EQ(BstrView(src.bstrVal), u"text");
}

TEST(Variant, CopyAddRefsInterfacesAndClearReleases) {
  g_liveObjects = 0;
  {
    CComPtr<CValueObject> obj = MakeCom<CValueObject>(I4(5));
    EXPECT_EQ(obj->RefCount(), 1u);
    _variant_t a(static_cast<IDispatch*>(obj.p()));
    EXPECT_EQ(obj->RefCount(), 2u);
    VARIANT b;
    VariantInit(&b);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_EQ(obj->RefCount(), 3u);
    EXPECT_EQ(b.pdispVal, a.pdispVal);
    VariantClear(&b);
    EXPECT_EQ(obj->RefCount(), 2u);
  }
  EXPECT_EQ(g_liveObjects, 0) << "every reference must be released";
}

TEST(Variant, CopyDuplicatesArrays) {
  _variant_t src;
  src.vt = VT_ARRAY | VT_VARIANT;
  src.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  LONG i = 1;
  _variant_t s = Str(u"inside");
  ASSERT_EQ(SafeArrayPutElement(src.parray, &i, &s), S_OK);
  _variant_t dest(src);
  ASSERT_NE(dest.parray, src.parray);
  VARIANT* elems = nullptr;
  ASSERT_EQ(SafeArrayAccessData(dest.parray, reinterpret_cast<void**>(&elems)), S_OK);
  EXPECT_EQ(elems[1].vt, VT_BSTR);
  EXPECT_EQ(BstrView(elems[1].bstrVal), u"inside");
  VARIANT* srcElems = static_cast<VARIANT*>(src.parray->pvData);
  EXPECT_NE(elems[1].bstrVal, srcElems[1].bstrVal);
  SafeArrayUnaccessData(dest.parray);
}

TEST(Variant, ClearRefusesLockedArray) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_I4;
  v.parray = SafeArrayCreateVector(VT_I4, 0, 3);
  SafeArrayLock(v.parray);
  EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
  SafeArrayUnlock(v.parray);
  EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(Variant, ByRefCopyIsShallowCopyIndIsDeep) {
  BSTR owned = SysAllocString(u"referenced");
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_BSTR;
  ref.byref = &owned;
  VARIANT shallow;
  VariantInit(&shallow);
  ASSERT_EQ(VariantCopy(&shallow, &ref), S_OK);
  EXPECT_EQ(shallow.byref, &owned);
  VariantClear(&shallow);  // frees nothing
  VARIANT deep;
  VariantInit(&deep);
  ASSERT_EQ(VariantCopyInd(&deep, &ref), S_OK);
  EXPECT_EQ(deep.vt, VT_BSTR);
  EXPECT_NE(deep.bstrVal, owned);
  EXPECT_EQ(BstrView(deep.bstrVal), u"referenced");
  VariantClear(&deep);
  SysFreeString(owned);
}

TEST(Variant, ObjectConvertsThroughItsValueProperty) {
  g_liveObjects = 0;
  {
    auto obj = MakeCom<CValueObject>(Str(u"41.6"));
    _variant_t v(static_cast<IDispatch*>(obj.p()));
    _variant_t out;
    ASSERT_EQ(VariantChangeType(&out, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(out.lVal, 42);
    ASSERT_EQ(VariantChangeType(&out, &v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrView(out.bstrVal), u"41.6");
    EXPECT_EQ(VariantChangeType(&out, &v, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
    // The same object seen as IUnknown goes through QueryInterface for IDispatch first.
    _variant_t u(static_cast<IUnknown*>(static_cast<IDispatch*>(obj.p())));
    ASSERT_EQ(VariantChangeType(&out, &u, 0, VT_R8), S_OK);
    EXPECT_DOUBLE_EQ(out.dblVal, 41.6);
    ASSERT_EQ(VariantChangeType(&out, &u, 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(out.pdispVal, static_cast<IDispatch*>(obj.p()));
    ASSERT_EQ(VariantChangeType(&out, &v, 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(out.punkVal, obj->GetUnknown());
    // A Value of null does not convert to a number.
    obj->m_value = Null();
    EXPECT_EQ(VariantChangeType(&out, &v, 0, VT_I4), DISP_E_TYPEMISMATCH);
  }
  EXPECT_EQ(g_liveObjects, 0);
}

TEST(Variant, NullObjectAndEmptyToObject) {
  _variant_t nullDisp(static_cast<IDispatch*>(nullptr));
  _variant_t out;
  EXPECT_EQ(VariantChangeType(&out, &nullDisp, 0, VT_I4), DISP_E_TYPEMISMATCH);
  ASSERT_EQ(VariantChangeType(&out, &nullDisp, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(out.punkVal, nullptr);
  _variant_t empty;
  ASSERT_EQ(VariantChangeType(&out, &empty, 0, VT_DISPATCH), S_OK);
  EXPECT_EQ(out.vt, VT_DISPATCH);
  EXPECT_EQ(out.pdispVal, nullptr);
}

}  // namespace
