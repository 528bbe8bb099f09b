// _bstr_t and _variant_t ownership and extractors.
#include <gtest/gtest.h>

#include "platform/com/comutil.h"
#include "platform/com/tests/variant_helpers.h"

using namespace qgtest;

namespace {

// Exercises the owning wrappers for BSTR and VARIANT. The first test follows strings through
// copying, moving, adopting a raw BSTR, filling through an out pointer and detaching. The others
// cover extracting C++ values, the _com_error thrown when that fails, conversion in place, handing
// over raw variants, the tag a constructor picks, and the missing-argument marker.
TEST(BstrT, CopiesAndMoves) {
  _bstr_t a(u"abc");
  _bstr_t b = a;
  // A copy has its own allocation, so one wrapper can free its string without touching the other.
  EXPECT_NE(a.GetBSTR(), b.GetBSTR());
  EXPECT_TRUE(a == b);
  _bstr_t c = std::move(a);
  EXPECT_EQ(a.GetBSTR(), nullptr);
  EXPECT_EQ(c.length(), 3u);
  EXPECT_EQ(std::u16string_view(static_cast<LPCOLESTR>(a)), u"");  // empty converts to ""
  BSTR raw = SysAllocString(u"taken");
  // false means adopt instead of copy: owner now frees raw, so the test must not.
  _bstr_t owner(raw, false);
  EXPECT_EQ(owner.GetBSTR(), raw);
  // GetAddress leaves the wrapper null, ready for a callee to store a new string that the wrapper
  // then owns.
  BSTR* out = owner.GetAddress();
  EXPECT_EQ(*out, nullptr);
  *out = SysAllocString(u"filled");
  EXPECT_EQ(owner.str(), u"filled");
  BSTR detached = owner.Detach();
  EXPECT_EQ(owner.GetBSTR(), nullptr);
  SysFreeString(detached);
  const char16_t nul[] = {u'x', 0, u'y'};
  _bstr_t withNul(std::u16string_view(nul, 3));
  EXPECT_EQ(withNul.length(), 3u);
}

TEST(VariantT, ExtractorsConvert) {
  EXPECT_EQ(static_cast<long>(_variant_t(u"12")), 12);
  EXPECT_EQ(static_cast<int>(_variant_t(2.5)), 2);
  // VARIANT_TRUE is -1, hence also the text "-1" below.
  EXPECT_EQ(static_cast<short>(_variant_t(true)), -1);
  // A currency value is scaled by 10000: 12345 stands for 1.2345.
  EXPECT_DOUBLE_EQ(static_cast<double>(Cy(12345)), 1.2345);
  EXPECT_TRUE(static_cast<bool>(_variant_t(u"True")));
  EXPECT_FALSE(static_cast<bool>(_variant_t(0)));
  EXPECT_EQ(static_cast<_bstr_t>(_variant_t(0.1)).str(), u"0.1");
  EXPECT_EQ(_variant_t(true).ToString(), u"-1");
  EXPECT_EQ(_variant_t().ToString(), u"");
}

TEST(VariantT, ExtractorsThrowComError) {
  auto expectError = [](auto f, HRESULT hr) {
    try {
      f();
      ADD_FAILURE() << "expected _com_error";
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), hr);
    }
  };
  expectError([] { (void)static_cast<long>(Null()); }, DISP_E_TYPEMISMATCH);
  expectError([] { (void)static_cast<double>(_variant_t(u"abc")); }, DISP_E_TYPEMISMATCH);
  // 100000 is a number but exceeds the short maximum of 32767, so the error is overflow and not a
  // type mismatch.
  expectError([] { (void)static_cast<short>(_variant_t(100000)); }, DISP_E_OVERFLOW);
  expectError([] { (void)_variant_t(Null()).ToString(); }, DISP_E_TYPEMISMATCH);
}

TEST(VariantT, ChangeTypeAndAttach) {
  _variant_t v(u"7");
  v.ChangeType(VT_I4);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 7);
  _variant_t src(3.5);
  // With a source argument the result replaces what v held; src is converted, not the old 7.
  v.ChangeType(VT_BSTR, &src);
  EXPECT_EQ(v.ToString(), u"3.5");
  EXPECT_THROW(v.ChangeType(VT_DISPATCH), _com_error);
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_BSTR;
  raw.bstrVal = SysAllocString(u"attached");
  v.Attach(raw);
  // Attach takes over the string and empties raw, so there is one owner and one free.
  EXPECT_EQ(raw.vt, VT_EMPTY);
  EXPECT_EQ(v.ToString(), u"attached");
  VARIANT back = v.Detach();
  EXPECT_EQ(v.vt, VT_EMPTY);
  VariantClear(&back);
}

TEST(VariantT, ConstructorsPickTypes) {
  EXPECT_EQ(_variant_t(1).vt, VT_I4);
  EXPECT_EQ(_variant_t(1L).vt, VT_I4);
  EXPECT_EQ(_variant_t(1LL).vt, VT_I8);
  EXPECT_EQ(_variant_t(short(1)).vt, VT_I2);
  EXPECT_EQ(_variant_t(1.0f).vt, VT_R4);
  EXPECT_EQ(_variant_t(1.0).vt, VT_R8);
  EXPECT_EQ(_variant_t(45291.0, VT_DATE).vt, VT_DATE);
  EXPECT_EQ(_variant_t(false).vt, VT_BOOL);
  EXPECT_EQ(_variant_t(u"s").vt, VT_BSTR);
  // A null _bstr_t still makes a VT_BSTR variant, not VT_EMPTY.
  EXPECT_EQ(_variant_t(_bstr_t()).vt, VT_BSTR);
  EXPECT_EQ(_variant_t(static_cast<long>(E_FAIL), VT_ERROR).scode, E_FAIL);
  // The type argument accepts only tags that fit the C++ type; a double is not converted to VT_I4
  // here.
  EXPECT_THROW(_variant_t(1.0, VT_I4), _com_error);
}

TEST(VariantT, MissingMarker) {
  _variant_t m = vtMissing();
  EXPECT_EQ(m.vt, VT_ERROR);
  EXPECT_EQ(m.scode, DISP_E_PARAMNOTFOUND);
}

}  // namespace
