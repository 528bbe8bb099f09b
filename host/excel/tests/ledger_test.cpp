// Call counting and planned failures.
#include "host/excel/call_ledger.h"

#include "host/excel/tests/test_util.h"

namespace qg::host {
namespace {

using testing::ErrorOf;
using testing::RangeOf;
using testing::WorkbookBuilder;

TEST(CallLedger, MemberNamesRoundTrip) {
  for (size_t i = 0; i < kMemberCount; ++i) {
    auto name = MemberName(Member(i));
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(FindMember(name), Member(i)) << testing::Utf8(name);
  }
  EXPECT_EQ(MemberName(Member::Range_Width), u"Range.Width");
  EXPECT_EQ(MemberName(Member::Window_Zoom_Put), u"Window.Zoom=");
  EXPECT_FALSE(FindMember(u"Range.Nothing"));
}

TEST(CallLedger, FailsExactlyThePlannedCalls) {
  CallLedger l;
  l.Enter(Member::Range_Width);
  l.FailOn(Member::Range_Width, 3, VBA_E_IGNORE, 2);  // calls 4 and 5 overall
  std::vector<HRESULT> seen;
  for (int i = 0; i < 6; ++i) seen.push_back(l.Enter(Member::Range_Width));
  EXPECT_EQ(seen, (std::vector<HRESULT>{S_OK, S_OK, VBA_E_IGNORE, VBA_E_IGNORE, S_OK, S_OK}));
  EXPECT_EQ(l.CallCount(Member::Range_Width), 7u);
  EXPECT_EQ(l.InjectedCount(), 2u);
  EXPECT_EQ(l.Enter(Member::Range_Height), S_OK);
  EXPECT_EQ(l.TotalCalls(), 8u);
}

TEST(CallLedger, TimesZeroFailsForever) {
  CallLedger l;
  l.FailOn(Member::Font_Bold, 2, E_FAIL, 0);
  EXPECT_EQ(l.Enter(Member::Font_Bold), S_OK);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(l.Enter(Member::Font_Bold), E_FAIL);
  l.ClearFaults();
  EXPECT_EQ(l.Enter(Member::Font_Bold), S_OK);
}

TEST(CallLedger, ResetKeepsPlansRelativeToComingCalls) {
  CallLedger l;
  l.FailOn(Member::Range_Item, 3, VBA_E_IGNORE);
  l.Enter(Member::Range_Item);
  l.ResetCounts();
  EXPECT_EQ(l.CallCount(Member::Range_Item), 0u);
  EXPECT_EQ(l.Enter(Member::Range_Item), S_OK);
  EXPECT_EQ(l.Enter(Member::Range_Item), VBA_E_IGNORE);
}

// The calls of all members count together, from the plan on; calls made before it (with
// nothing armed) and ResetCounts do not move it. Member plans still hold beside it.
TEST(CallLedger, FailOnCallCountsEveryMemberFromNow) {
  CallLedger l;
  l.Enter(Member::Range_Width);
  l.Enter(Member::Font_Bold);
  l.FailOnCall(3, E_FAIL, 2);
  l.FailOn(Member::Range_Height, 2, VBA_E_IGNORE);
  const Member calls[] = {Member::Range_Height, Member::Font_Bold, Member::Range_Item,
                          Member::Range_Height, Member::Range_Width, Member::Range_Height};
  std::vector<HRESULT> seen;
  for (size_t i = 0; i < std::size(calls); ++i) {
    seen.push_back(l.Enter(calls[i]));
    if (i == 1) l.ResetCounts();
  }
  EXPECT_EQ(seen, (std::vector<HRESULT>{S_OK, S_OK, E_FAIL, E_FAIL, S_OK, S_OK}))
      << "the 3rd and 4th calls overall; the 2nd Height call was the 4th overall";
  EXPECT_EQ(l.InjectedCount(), 2u);
  EXPECT_EQ(l.LastInjected(), Member::Range_Height);
  l.ClearFaults();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.Enter(Member::Range_Item), S_OK);
}

TEST(CallLedger, RecordsCallsWhileAsked) {
  CallLedger l;
  EXPECT_EQ(l.LastInjected(), std::nullopt);
  std::vector<Member> calls;
  l.Enter(Member::Range_Item);
  l.RecordCalls(&calls);
  l.FailOnCall(2, E_FAIL);
  l.Enter(Member::Font_Bold);
  EXPECT_EQ(l.Enter(Member::Range_Width), E_FAIL);
  l.RecordCalls(nullptr);
  l.Enter(Member::Range_Item);
  EXPECT_EQ(calls, (std::vector<Member>{Member::Font_Bold, Member::Range_Width}));
  // Stopping the recording keeps the plans armed.
  l.FailOnCall(1, VBA_E_IGNORE);
  EXPECT_EQ(l.Enter(Member::Range_Top), VBA_E_IGNORE);
  EXPECT_EQ(l.LastInjected(), Member::Range_Top);
}

TEST(CallLedger, RefusesNonsense) {
  CallLedger l;
  EXPECT_THROW(l.FailOn(Member::Range_Item, 0, E_FAIL), std::invalid_argument);
  EXPECT_THROW(l.FailOn(Member::Range_Item, 1, S_OK), std::invalid_argument);
  EXPECT_THROW(l.FailOnCall(0, E_FAIL), std::invalid_argument);
  EXPECT_THROW(l.FailOnCall(1, S_OK), std::invalid_argument);
  ExcelHost host;
  EXPECT_THROW(host.FailOn(u"Range.Nope", 1, E_FAIL), std::invalid_argument);
  EXPECT_THROW(host.CallCount(u"Rng.Width"), std::invalid_argument);
}

// Through the objects: the 5th Width call fails with the planned HRESULT, the others do not,
// and every call is counted.
TEST(HostFaults, NthCallOfAMemberFails) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1").Value("A1", 1.0);
  ExcelHost host(b.Build());
  CComPtr<excel::Range> r = RangeOf(host, u"A1:C3");
  host.ResetCounts();
  host.FailOn(u"Range.Width", 5, VBA_E_IGNORE);
  std::vector<HRESULT> results;
  for (int i = 1; i <= 7; ++i) {
    CComPtr<excel::Range> cell = r->GetItem(_variant_t(1L), _variant_t(long(i)));
    results.push_back(ErrorOf([&] { cell->GetWidth(); }));
  }
  EXPECT_EQ(results, (std::vector<HRESULT>{S_OK, S_OK, S_OK, S_OK, VBA_E_IGNORE, S_OK, S_OK}));
  EXPECT_EQ(host.CallCount(u"Range.Width"), 7u);
  EXPECT_EQ(host.CallCount(u"Range.Item"), 7u);
  EXPECT_EQ(host.CallCount(Member::Range_Height), 0u);
  EXPECT_EQ(host.InjectedFaults(), 1u);
}

// Through the objects: the kth call of a cell walk fails, whatever member it is, and the host
// names it; the recorded calls are the ones counted.
TEST(HostFaults, KthCallOverallFails) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1").Value("A1", 1.0);
  ExcelHost host(b.Build());
  CComPtr<excel::Range> r = RangeOf(host, u"A1:C3");
  auto walk = [&] {
    std::vector<HRESULT> results;
    for (long i = 1; i <= 3; ++i) {
      CComPtr<excel::Range> cell;
      results.push_back(ErrorOf([&] { cell = r->GetItem(_variant_t(1L), _variant_t(i)); }));
      if (cell) results.push_back(ErrorOf([&] { cell->GetWidth(); }));
    }
    return results;
  };
  std::vector<Member> calls;
  host.RecordCalls(&calls);
  const uint64_t before = host.TotalCalls();
  EXPECT_EQ(walk(), std::vector<HRESULT>(6, S_OK));
  host.RecordCalls(nullptr);
  ASSERT_EQ(calls.size(), host.TotalCalls() - before);
  ASSERT_EQ(calls.size(), 6u);
  for (uint64_t k = 1; k <= calls.size(); ++k) {
    host.ClearFaults();
    host.FailOnCall(k, E_FAIL);
    std::vector<HRESULT> results = walk();
    ASSERT_EQ(host.LastInjectedFault(), calls[k - 1]) << k;
    // A failed Item gives no cell, so its Width is not called: one result fewer.
    std::vector<HRESULT> expected(calls[k - 1] == Member::Range_Item ? 5 : 6, S_OK);
    expected[k - 1] = E_FAIL;
    EXPECT_EQ(results, expected) << k;
  }
  EXPECT_EQ(host.InjectedFaults(), 6u);
}

// A failed call gives back nothing through its out parameter.
TEST(HostFaults, FailedCallLeavesOutputsEmpty) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1").Value("A1", u"x");
  ExcelHost host(b.Build());
  CComPtr<excel::Range> a1 = RangeOf(host, u"A1");
  host.FailOn(u"Range.Text", 1, VBA_E_IGNORE);
  host.FailOn(u"Range.MergeArea", 1, E_FAIL);
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = 77;
  EXPECT_EQ(a1->get_Text(&v), VBA_E_IGNORE);
  EXPECT_EQ(v.vt, VT_EMPTY);
  excel::Range* m = reinterpret_cast<excel::Range*>(0x1);
  EXPECT_EQ(a1->get_MergeArea(&m), E_FAIL);
  EXPECT_EQ(m, nullptr);
  EXPECT_EQ(testing::Utf8(a1->GetText().ToString()), "x");
}

TEST(HostFaults, EveryKindOfObjectCounts) {
  WorkbookBuilder b;
  b.Sheet(u"Sheet1").Value("A1", u"x");
  ExcelHost host(b.Build());
  auto app = host.Application();
  app->GetVersion();
  app->PutScreenUpdating(VARIANT_FALSE);
  CComPtr<excel::Range> a1 = RangeOf(host, u"A1");
  a1->GetFont()->GetBold();
  a1->GetInterior()->GetColorIndex();
  a1->GetBorders()->GetItem(excel::xlEdgeTop)->GetLineStyle();
  EXPECT_EQ(host.CallCount(u"Application.Version"), 1u);
  EXPECT_EQ(host.CallCount(u"Application.ScreenUpdating="), 1u);
  EXPECT_EQ(host.CallCount(u"Application.ScreenUpdating"), 0u);
  EXPECT_EQ(host.CallCount(u"Font.Bold"), 1u);
  EXPECT_EQ(host.CallCount(u"Interior.ColorIndex"), 1u);
  EXPECT_EQ(host.CallCount(u"Borders.Item"), 1u);
  EXPECT_EQ(host.CallCount(u"Border.LineStyle"), 1u);
  host.FailOn(u"Application.ScreenUpdating=", 1, VBA_E_IGNORE);
  EXPECT_EQ(ErrorOf([&] { app->PutScreenUpdating(VARIANT_TRUE); }), VBA_E_IGNORE);
  EXPECT_FALSE(host.ScreenUpdating());  // the failed put changed nothing
}

}  // namespace
}  // namespace qg::host
