// SAFEARRAY bounds, element layout and element ownership.
#include <gtest/gtest.h>

#include "platform/com/tests/counting_object.h"
#include "platform/com/tests/variant_helpers.h"

using namespace qgtest;

namespace {

// Builds SAFEARRAYs of several element types and shapes and checks the bounds, memory layout and
// error codes that callers depend on. Elements go in by index through SafeArrayPutElement and come
// back either through SafeArrayGetElement, which hands the caller its own copy or reference, or
// straight from the array's data block. The tests on BSTRs, interfaces and deep copies follow who
// owns an element at which point, and the locking test shows when an array may be destroyed.
TEST(SafeArray, VectorWithNegativeLowerBound) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, -2, 5);  // indexes -2..2
  ASSERT_NE(psa, nullptr);
  EXPECT_EQ(SafeArrayGetDim(psa), 1u);
  EXPECT_EQ(SafeArrayGetElemsize(psa), 4u);
  VARTYPE vt = VT_EMPTY;
  ASSERT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
  EXPECT_EQ(vt, VT_I4);
  LONG lb = 0, ub = 0;
  ASSERT_EQ(SafeArrayGetLBound(psa, 1, &lb), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(psa, 1, &ub), S_OK);
  EXPECT_EQ(lb, -2);
  EXPECT_EQ(ub, 2);
  for (LONG i = -2; i <= 2; ++i) {
    LONG value = i * 10;
    ASSERT_EQ(SafeArrayPutElement(psa, &i, &value), S_OK);
  }
  // The raw pointer ignores the lower bound: data[0] is index -2 and holds -2 * 10 = -20, and
  // data[4] is index 2. The access also locks the array, so it must be paired with
  // SafeArrayUnaccessData or the final SafeArrayDestroy would be refused.
  LONG* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
  EXPECT_EQ(data[0], -20);
  EXPECT_EQ(data[4], 20);
  ASSERT_EQ(SafeArrayUnaccessData(psa), S_OK);
  // One step outside either end of -2..2. Reading, writing and taking the address must all reject
  // the index in the same way.
  for (LONG bad : {-3, 3}) {
    LONG out = 0;
    EXPECT_EQ(SafeArrayGetElement(psa, &bad, &out), DISP_E_BADINDEX) << bad;
    EXPECT_EQ(SafeArrayPutElement(psa, &bad, &out), DISP_E_BADINDEX) << bad;
    void* p = nullptr;
    EXPECT_EQ(SafeArrayPtrOfIndex(psa, &bad, &p), DISP_E_BADINDEX) << bad;
  }
  // Dimensions are numbered from 1, so for a vector both 0 and 2 name no dimension.
  EXPECT_EQ(SafeArrayGetLBound(psa, 0, &lb), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetUBound(psa, 2, &ub), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

// Excel's Range.Value for 3 rows by 2 columns: indexes (row, column), both from 1.
TEST(SafeArray, TwoDimensionsRowColumnLikeRangeValue) {
  SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, 1}};  // leftmost (rows) first
  SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, 2, bounds);
  ASSERT_NE(psa, nullptr);
  // Stored reversed: rgsabound[0] is the rightmost dimension.
  EXPECT_EQ(psa->rgsabound[0].cElements, 2u);
  EXPECT_EQ(psa->rgsabound[1].cElements, 3u);
  LONG ub1 = 0, ub2 = 0;
  SafeArrayGetUBound(psa, 1, &ub1);
  SafeArrayGetUBound(psa, 2, &ub2);
  EXPECT_EQ(ub1, 3);  // rows
  EXPECT_EQ(ub2, 2);  // columns
  for (LONG r = 1; r <= 3; ++r)
    for (LONG c = 1; c <= 2; ++c) {
      LONG idx[2] = {r, c};
      // The value spells out its own position, row 3 and column 1 giving 31, so the raw data below
      // shows the storage order directly.
      _variant_t v = I4(r * 10 + c);
      ASSERT_EQ(SafeArrayPutElement(psa, idx, &v), S_OK);
    }
  // The leftmost index varies fastest: each column is contiguous.
  VARIANT* data = static_cast<VARIANT*>(psa->pvData);
  const LONG expected[6] = {11, 21, 31, 12, 22, 32};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(data[k].lVal, expected[k]) << k;
  LONG idx[2] = {3, 1};
  VARIANT out;
  ASSERT_EQ(SafeArrayGetElement(psa, idx, &out), S_OK);
  EXPECT_EQ(out.lVal, 31);
  // SafeArrayGetElement filled out with a copy that belongs to the caller, who has to clear it.
  VariantClear(&out);
  // Column 3 lies past the upper bound of 2, and row 0 in the next case lies below the lower bound
  // of 1. Both dimensions have to be checked separately, not just the final offset.
  LONG outside[2] = {1, 3};
  EXPECT_EQ(SafeArrayGetElement(psa, outside, &out), DISP_E_BADINDEX);
  LONG zero[2] = {0, 1};
  EXPECT_EQ(SafeArrayGetElement(psa, zero, &out), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, ThreeDimensionsWithOffsetBounds) {
  SAFEARRAYBOUND bounds[3] = {{2, 5}, {3, -1}, {4, 10}};
  SAFEARRAY* psa = SafeArrayCreate(VT_I2, 3, bounds);
  ASSERT_NE(psa, nullptr);
  LONG idx[3] = {6, 1, 12};  // offsets 1, 2, 2
  SHORT value = 99;
  ASSERT_EQ(SafeArrayPutElement(psa, idx, &value), S_OK);
  void* p = nullptr;
  ASSERT_EQ(SafeArrayPtrOfIndex(psa, idx, &p), S_OK);
  // The leftmost dimension has stride 1, the next 2 and the last 2 * 3 = 6, so offsets 1, 2, 2
  // give 1 + 4 + 12 = 17. Subtracting SHORT pointers counts elements, not bytes.
  EXPECT_EQ(static_cast<SHORT*>(p) - static_cast<SHORT*>(psa->pvData), 1 + 2 * 2 + 2 * 2 * 3);
  for (UINT d = 1; d <= 3; ++d) {
    LONG lb, ub;
    SafeArrayGetLBound(psa, d, &lb);
    SafeArrayGetUBound(psa, d, &ub);
    EXPECT_EQ(lb, bounds[d - 1].lLbound);
    // The count is unsigned, so it is cast before being added to a lower bound that may be
    // negative: -1 + 3 - 1 = 1.
    EXPECT_EQ(ub, bounds[d - 1].lLbound + static_cast<LONG>(bounds[d - 1].cElements) - 1);
  }
  SafeArrayDestroy(psa);
}

TEST(SafeArray, BstrElementsAreCopiedBothWays) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 2);
  ASSERT_EQ(psa->fFeatures & FADF_BSTR, FADF_BSTR);
  BSTR in = SysAllocString(u"cell");
  LONG i = 0;
  ASSERT_EQ(SafeArrayPutElement(psa, &i, in), S_OK);  // a BSTR is passed as itself
  SysFreeString(in);                                   // the array holds its own copy
  BSTR out = nullptr;
  ASSERT_EQ(SafeArrayGetElement(psa, &i, &out), S_OK);
  EXPECT_EQ(BstrView(out), u"cell");
  // The pointers must differ, because the caller frees out and SafeArrayDestroy frees the array's
  // own string. A shared pointer would be freed twice.
  EXPECT_NE(out, static_cast<BSTR*>(psa->pvData)[0]);
  SysFreeString(out);
  LONG j = 1;
  ASSERT_EQ(SafeArrayGetElement(psa, &j, &out), S_OK);
  EXPECT_EQ(out, nullptr);  // untouched elements are null BSTRs
  SafeArrayDestroy(psa);
}

TEST(SafeArray, InterfaceElementsHoldReferences) {
  // Starts the count from zero so that the last check sees only the object made here.
  g_liveObjects = 0;
  auto obj = MakeCom<CValueObject>();
  SAFEARRAY* psa = SafeArrayCreateVector(VT_DISPATCH, 0, 1);
  LONG i = 0;
  ASSERT_EQ(SafeArrayPutElement(psa, &i, static_cast<IDispatch*>(obj.p())), S_OK);
  // One reference belongs to obj and one to the array. Reading the element adds a third, which the
  // caller must release.
  EXPECT_EQ(obj->RefCount(), 2u);
  IDispatch* out = nullptr;
  ASSERT_EQ(SafeArrayGetElement(psa, &i, &out), S_OK);
  EXPECT_EQ(obj->RefCount(), 3u);
  out->Release();
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
  // The count was back to 2 after the Release, and the copied array adds a reference of its own.
  // Destroying both arrays leaves just the one held by obj.
  EXPECT_EQ(obj->RefCount(), 3u);
  SafeArrayDestroy(copy);
  SafeArrayDestroy(psa);
  EXPECT_EQ(obj->RefCount(), 1u);
  obj = nullptr;
  EXPECT_EQ(g_liveObjects, 0);
}

TEST(SafeArray, CopyIsDeepAndIndependent) {
  SAFEARRAYBOUND bounds[2] = {{2, 1}, {2, 1}};
  SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, 2, bounds);
  LONG idx[2] = {2, 2};
  _variant_t v = Str(u"deep");
  SafeArrayPutElement(psa, idx, &v);
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
  _variant_t other = I4(1);
  // Replacing the original's element releases its string, so the copy can still read "deep" only
  // if it owns a separate one.
  SafeArrayPutElement(psa, idx, &other);
  VARIANT out;
  ASSERT_EQ(SafeArrayGetElement(copy, idx, &out), S_OK);
  EXPECT_EQ(BstrView(out.bstrVal), u"deep");
  VariantClear(&out);
  LONG ub;
  SafeArrayGetUBound(copy, 2, &ub);
  EXPECT_EQ(ub, 2);
  EXPECT_EQ(copy->cLocks, 0u);
  SafeArrayDestroy(copy);
  SafeArrayDestroy(psa);
}

TEST(SafeArray, LockingRules) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 0, 1);
  // An unlock without a matching lock is an error and must not push the lock count below zero.
  EXPECT_EQ(SafeArrayUnlock(psa), E_UNEXPECTED);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
  EXPECT_EQ(data, psa->pvData);
  // A refused destroy leaves the array intact, which is why it can still be unlocked and then
  // destroyed for real.
  EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(psa), S_OK);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, RefusesWhatItCannotHold) {
  SAFEARRAYBOUND b{1, 0};
  EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &b), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &b), nullptr);
  // The product of the three counts is close to 2^96 and overflows even 64 bits. Creation has to
  // fail rather than wrap round to a small allocation.
  SAFEARRAYBOUND huge[3] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 3, huge), nullptr);
  SAFEARRAY* empty = SafeArrayCreateVector(VT_I4, 1, 0);  // an empty dimension is allowed
  ASSERT_NE(empty, nullptr);
  // Starts at 7 so that the 0 can only come from the call. The upper bound is 1 + 0 - 1 = 0, one
  // below the lower bound, which leaves no valid index.
  LONG ub = 7;
  SafeArrayGetUBound(empty, 1, &ub);
  EXPECT_EQ(ub, 0);
  LONG i = 1;
  LONG v;
  EXPECT_EQ(SafeArrayGetElement(empty, &i, &v), DISP_E_BADINDEX);
  SafeArrayDestroy(empty);
}

}  // namespace
