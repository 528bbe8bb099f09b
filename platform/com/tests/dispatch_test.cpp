// IDispatch over a member table, seen from a raw caller and through the client helpers.
#include <gtest/gtest.h>

#include "platform/com/dispatch.h"
#include "platform/com/tests/variant_helpers.h"

using namespace qgtest;

namespace {

// Tests a Dispatcher member table through the IDispatch methods of a small calculator, first as a
// raw caller with hand-built DISPPARAMS and then through DispatchCall, DispatchGet and
// DispatchPut. A call goes from a name to an id, then from the id and call flags to a table entry,
// whose handler reads its arguments through DispatchArgs. Failures come back as HRESULTs, as
// EXCEPINFO or, from the helpers, as _com_error.
struct ICalc : IDispatch {
  static constexpr IID iid = MakeGuid("C0C0C0C0-1111-4222-8333-444444444444");
  using bases = std::tuple<IDispatch>;
};

// The object under test: its IDispatch methods forward to the static table, and its public state
// lets a test see what the handlers did.
class CCalc final : public ComObject<CCalc, ICalc> {
 public:
  HRESULT GetTypeInfoCount(UINT* n) override { return Table().GetTypeInfoCount(n); }
  HRESULT GetTypeInfo(UINT i, LCID lcid, ITypeInfo** ti) override { return Table().GetTypeInfo(i, lcid, ti); }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID lcid, DISPID* ids) override {
    return Table().GetIDsOfNames(riid, names, n, lcid, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* p, VARIANT* r, EXCEPINFO* ei,
                 UINT* argErr) override {
    return Table().Invoke(this, id, riid, lcid, flags, p, r, ei, argErr);
  }

  std::u16string m_name = u"calc";
  // Incremented by Add alone, so it shows whether a call reached that handler.
  int m_calls = 0;

 private:
  // Correct only because Invoke passes this as a CCalc*; a void pointer made from an interface
  // pointer could hold another address.
  static CCalc* Self(void* p) { return static_cast<CCalc*>(p); }
  // The number after a handler is its parameter count, and a second number says how many trailing
  // ones may be left out: Concat's 3, 1 accepts two or three. Name has two entries under id 3,
  // told apart by their kind.
  static const Dispatcher& Table() {
    static const Dispatcher d(
        u"ICalc",
        {
            {u"Add", 1, DispatchKind::Method,
             DispatchOn<CCalc>([](CCalc& self, const DispatchArgs& a, VARIANT* r) {
               // Counted before the arguments are converted, so a call that fails in Get still
               // counts.
               ++self.m_calls;
               r->vt = VT_I4;
               r->lVal = a.Get<long>(0) + a.Get<long>(1);
               return S_OK;
             }),
             2},
            {u"Concat", 2, DispatchKind::Method,
             [](void*, const DispatchArgs& a, VARIANT* r) {
               // Index 2 is the separator and goes between the other two: ("a", "b", "-") gives
               // "a-b". Left out, it is empty.
               std::u16string s = a.Get<std::u16string>(0) + a.GetOr<std::u16string>(2, u"") +
                                  a.Get<std::u16string>(1);
               r->vt = VT_BSTR;
               r->bstrVal = SysAllocStringFromView(s);
               return S_OK;
             },
             3, 1},
            {u"Name", 3, DispatchKind::PropertyGet,
             [](void* self, const DispatchArgs&, VARIANT* r) {
               r->vt = VT_BSTR;
               // The new string passes to the caller through the result variant, so the handler
               // does not free it.
               r->bstrVal = SysAllocStringFromView(Self(self)->m_name);
               return S_OK;
             }},
            {u"Name", 3, DispatchKind::PropertyPut,
             [](void* self, const DispatchArgs& a, VARIANT*) {
               Self(self)->m_name = a.Get<std::u16string>(0);
               return S_OK;
             }},
            {u"Fail", 4, DispatchKind::Method, [](void*, const DispatchArgs&, VARIANT*) { return E_ACCESSDENIED; }},
            {u"Throw", 5, DispatchKind::Method,
             [](void*, const DispatchArgs&, VARIANT*) -> HRESULT {
               // Invoke reports this exception through its result, and DispatchCall throws it
               // again with the same code and description.
               throw _com_error(E_FAIL, u"The calculator is tired");
             }},
        });
    return d;
  }
};

class DispatchTest : public ::testing::Test {
 protected:
  CComPtr<CCalc> calc = MakeCom<CCalc>();
  // Borrowed from calc, which holds the reference. Members initialize in declaration order, so
  // calc must stay declared before this.
  IDispatch* disp = calc.p();

  // Looks up one name and leaves the HRESULT in last. The id starts at 12345 so that a failed
  // lookup is seen to overwrite it with DISPID_UNKNOWN.
  DISPID Id(const char16_t* name) {
    // LPOLESTR is a pointer to non-const characters, so the name needs a writable copy.
    std::u16string n(name);
    LPOLESTR names[1] = {n.data()};
    DISPID id = 12345;
    last = disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    return id;
  }
  HRESULT last = S_OK;
};

TEST_F(DispatchTest, GetIDsOfNamesIgnoresCase) {
  EXPECT_EQ(Id(u"Add"), 1);
  EXPECT_EQ(last, S_OK);
  EXPECT_EQ(Id(u"aDD"), 1);
  EXPECT_EQ(Id(u"CONCAT"), 2);
  EXPECT_EQ(Id(u"name"), 3);
  EXPECT_EQ(Id(u"Subtract"), DISPID_UNKNOWN);
  EXPECT_EQ(last, DISP_E_UNKNOWNNAME);
  std::u16string n = u"Add";
  LPOLESTR names[1] = {n.data()};
  DISPID id;
  // The riid parameter is reserved and must be IID_NULL; another IID is refused even though the
  // name exists.
  EXPECT_EQ(disp->GetIDsOfNames(ICalc::iid, names, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchTest, InvokeReadsArgumentsInReverseOrder) {
  // Concat("first", "second"): rgvarg holds the last argument first.
  _variant_t args[2] = {Str(u"second"), Str(u"first")};
  // The fields are the arguments, the ids of named arguments, the argument count and the named
  // count. Passing a _variant_t array as VARIANTs relies on the wrapper adding no data members.
  DISPPARAMS dp{args, nullptr, 2, 0};
  _variant_t result;
  ASSERT_EQ(disp->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &dp, result.GetAddress(), nullptr, nullptr), S_OK);
  EXPECT_EQ(result.ToString(), u"firstsecond");
  // The optional third argument (separator) is rgvarg[0] when present.
  _variant_t three[3] = {Str(u"-"), Str(u"b"), Str(u"a")};
  DISPPARAMS dp3{three, nullptr, 3, 0};
  ASSERT_EQ(disp->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &dp3, result.GetAddress(), nullptr, nullptr), S_OK);
  EXPECT_EQ(result.ToString(), u"a-b");
  // A missing marker counts as omitted.
  three[0] = vtMissing();
  // dp3 still points at three, so the count stays 3 and the marker arrives as the third argument;
  // GetOr then uses its default.
  ASSERT_EQ(disp->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &dp3, result.GetAddress(), nullptr, nullptr), S_OK);
  EXPECT_EQ(result.ToString(), u"ab");
}

TEST_F(DispatchTest, InvokeChecksCountsFlagsAndIds) {
  _variant_t args[4] = {I4(1), I4(2), I4(3), I4(4)};
  _variant_t result;
  // Add takes exactly two arguments, so one too few and one too many are both refused.
  for (UINT n : {0u, 1u, 3u}) {
    DISPPARAMS dp{args, nullptr, n, 0};
    EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &dp, result.GetAddress(), nullptr, nullptr), DISP_E_BADPARAMCOUNT)
        << n;
  }
  DISPPARAMS four{args, nullptr, 4, 0};
  EXPECT_EQ(disp->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &four, result.GetAddress(), nullptr, nullptr), DISP_E_BADPARAMCOUNT);
  // Add counts on entry, so zero shows that its refused calls stopped before the handler.
  EXPECT_EQ(calc->m_calls, 0);

  DISPPARAMS two{args, nullptr, 2, 0};
  EXPECT_EQ(disp->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &two, result.GetAddress(), nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  // Id 1 exists only as a method, and an entry must match both the id and the kind of call.
  EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &two, result.GetAddress(), nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  DISPID named = 0;
  DISPPARAMS withNamed{args, &named, 2, 1};
  EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &withNamed, result.GetAddress(), nullptr, nullptr), DISP_E_NONAMEDARGS);
  // Script callers send METHOD | PROPERTYGET.
  ASSERT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &two, result.GetAddress(), nullptr, nullptr),
            S_OK);
  EXPECT_EQ(result.lVal, 3);
  // No result wanted: still runs.
  ASSERT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &two, nullptr, nullptr, nullptr), S_OK);
  // The two successful calls. Those refused for a bad id, flag or named argument added nothing.
  EXPECT_EQ(calc->m_calls, 2);
}

TEST_F(DispatchTest, ArgumentConversionFailureReportsItsPosition) {
  // Add("x", 1): the first argument is rgvarg[1].
  _variant_t args[2] = {I4(1), Str(u"x")};
  DISPPARAMS dp{args, nullptr, 2, 0};
  // 77 is no index into two arguments, so the values checked below must have been written by
  // Invoke.
  UINT argErr = 77;
  _variant_t result;
  // The reported position is the rgvarg index, not the order in the call: "x" is the first
  // argument but sits at index 1.
  EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &dp, result.GetAddress(), nullptr, &argErr), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 1u);
  args[0] = R8(1e12);
  args[1] = I4(1);
  // Now the second argument fails, at index 0, because 1e12 does not fit a 32-bit integer.
  EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &dp, result.GetAddress(), nullptr, &argErr), DISP_E_OVERFLOW);
  EXPECT_EQ(argErr, 0u);
  // Text that is a number converts, as VariantChangeType allows.
  args[0] = Str(u"2.5");
  ASSERT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &dp, result.GetAddress(), nullptr, &argErr), S_OK);
  // "2.5" becomes 2, and 1 + 2 = 3; rounding the half up would give 4.
  EXPECT_EQ(result.lVal, 3);
}

TEST_F(DispatchTest, FailuresBecomeExceptionsWithDescriptions) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  _variant_t result;
  // Without an EXCEPINFO the handler's code is returned directly. With one, the return value is
  // DISP_E_EXCEPTION and the code moves to scode.
  EXPECT_EQ(disp->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &none, result.GetAddress(), nullptr, nullptr), E_ACCESSDENIED);
  EXCEPINFO ei{};
  ASSERT_EQ(disp->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &none, result.GetAddress(), &ei, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.scode, E_ACCESSDENIED);
  EXPECT_EQ(BstrView(ei.bstrDescription), u"Access is denied.");
  EXPECT_EQ(BstrView(ei.bstrSource), u"ICalc");
  // The strings in EXCEPINFO belong to the caller, which must free them.
  SysFreeString(ei.bstrDescription);
  SysFreeString(ei.bstrSource);
  try {
    DispatchCall(disp, u"throw");
    FAIL() << "must throw";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_FAIL);
    EXPECT_EQ(e.Description(), u"The calculator is tired");
  }
}

TEST_F(DispatchTest, ClientHelpersCallByName) {
  EXPECT_EQ(static_cast<long>(DispatchCall(disp, u"add", {I4(40), I4(2)})), 42);
  // The helpers take arguments in call order, so "+" is the third one, the separator, and no
  // reversing is needed here.
  EXPECT_EQ(DispatchCall(disp, u"Concat", {Str(u"x"), Str(u"y"), Str(u"+")}).ToString(), u"x+y");
  EXPECT_EQ(DispatchGet(disp, u"Name").ToString(), u"calc");
  // The same name and id as the getter; the put flag selects the other table entry.
  DispatchPut(disp, u"NAME", Str(u"renamed"));
  EXPECT_EQ(calc->m_name, u"renamed");
  EXPECT_EQ(DispatchGet(disp, u"Name").ToString(), u"renamed");
  try {
    DispatchGet(disp, u"Missing");
    FAIL() << "must throw";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), DISP_E_UNKNOWNNAME);
  }
  EXPECT_THROW(DispatchCall(disp, u"Add", {I4(1)}), _com_error);
  EXPECT_THROW(DispatchCall(disp, u"Fail"), _com_error);
}

TEST_F(DispatchTest, TypeInfoNamesTheType) {
  UINT count = 0;
  ASSERT_EQ(disp->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ITypeInfo* ti = nullptr;
  // The count is 1, so index 0 is the only valid one.
  EXPECT_EQ(disp->GetTypeInfo(1, 0, &ti), DISP_E_BADINDEX);
  ASSERT_EQ(disp->GetTypeInfo(0, 0, &ti), S_OK);
  ASSERT_NE(ti, nullptr);
  BSTR name = nullptr;
  // MEMBERID_NIL asks for the name of the type itself, while a member id asks for that member's
  // name.
  ASSERT_EQ(ti->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(BstrView(name), u"ICalc");
  SysFreeString(name);
  ASSERT_EQ(ti->GetDocumentation(2, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(BstrView(name), u"Concat");
  SysFreeString(name);
  EXPECT_EQ(ti->GetDocumentation(42, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
  // Zero means the caller held the sole reference, so the type info is gone after this.
  EXPECT_EQ(ti->Release(), 0u);
}

TEST_F(DispatchTest, DualInterfaceAnswersIDispatch) {
  // Starting from an IUnknown* makes the smart pointer ask through QueryInterface. It succeeds
  // because ICalc lists IDispatch in its bases.
  CComPtr<IDispatch> d(static_cast<IUnknown*>(static_cast<ICalc*>(calc.p())));
  ASSERT_TRUE(d);
  EXPECT_EQ(static_cast<long>(DispatchCall(d, u"Add", {I4(1), I4(1)})), 2);
}

}  // namespace
