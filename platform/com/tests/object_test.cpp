// ComObject reference counting, QueryInterface over declared bases, the module lock and
// ClassFactory.
#include <gtest/gtest.h>

#include "platform/com/object.h"

namespace {

// Tests the lifetime and identity rules that ComObject gives a class: reference counts,
// QueryInterface over the listed interfaces and their declared bases, the module lock, and
// creation through a class factory. Small interfaces and classes differ in just the trait under
// test, such as a bases list or a marker. Constructors and destructors of two of the classes move
// the shared g_alive, which tests reset before relying on its exact value.
int g_alive = 0;

struct IFoo : IDispatch {
  static constexpr IID iid = MakeGuid("6F06A380-DD87-4775-B388-AF3017AFC595");
  using bases = std::tuple<IDispatch>;  // dual: answered for IDispatch too
  virtual int Foo() = 0;
};
// Names only IFoo as a base. IDispatch is reached by following IFoo's own list, so the lookup has
// to recurse.
struct IFooEx : IFoo {
  static constexpr IID iid = MakeGuid("11111111-2222-3333-4444-555555555555");
  using bases = std::tuple<IFoo>;
  virtual int FooEx() = 0;
};
struct IBar : IDispatch {  // dual too, but the object does not hand it out as IDispatch
  static constexpr IID iid = MakeGuid("B5E5F2A1-0000-4000-8000-000000000001");
  virtual int Bar() = 0;
};
// Not listed by any class here, so a query for it must be refused.
struct INotImplemented : IUnknown {
  static constexpr IID iid = MakeGuid("B5E5F2A1-0000-4000-8000-000000000002");
};

// Contains two IDispatch subobjects, one through IFooEx and one through IBar. The overrides below
// serve both, but a query for IDispatch must settle on one: the IFoo branch, which declares it.
class CFoo : public ComObject<CFoo, IFooEx, IBar, LocksModule> {
 public:
  CFoo() { ++g_alive; }
  ~CFoo() override { --g_alive; }
  int Foo() override { return 1; }
  int FooEx() override { return 2; }
  int Bar() override { return 3; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

// The contrast to CFoo: it has no LocksModule marker and no interface that declares IDispatch as a
// base.
class CPlain : public ComObject<CPlain, IBar> {
 public:
  int Bar() override { return 4; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

// Counted with a plain integer; the marker is neither an interface nor the primary one.
class CApartment : public ComObject<CApartment, ApartmentThreaded, IBar> {
 public:
  CApartment() { ++g_alive; }
  ~CApartment() override { --g_alive; }
  int Bar() override { return 5; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};
static_assert(CApartment::kApartmentThreaded && !CFoo::kApartmentThreaded);
// The marker comes first in the list, yet the primary interface is the first real one.
static_assert(std::is_same_v<CApartment::PrimaryInterface, IBar>);

template <class I>
I* Query(IUnknown* unk, HRESULT expected = S_OK) {
  void* p = reinterpret_cast<void*>(0x1);  // poisoned: must be overwritten even on failure
  EXPECT_EQ(unk->QueryInterface(I::iid, &p), expected);
  if (FAILED(expected)) {
    EXPECT_EQ(p, nullptr);
  }
  return static_cast<I*>(p);
}

TEST(ComObject, CountsReferencesAndDeletesAtZero) {
  g_alive = 0;
  CFoo* raw = new CFoo;
  // A new object starts at zero, so it needs an AddRef before the first Release. MakeCom already
  // returns it with a count of 1.
  EXPECT_EQ(raw->RefCount(), 0u);
  EXPECT_EQ(raw->AddRef(), 1u);
  EXPECT_EQ(raw->AddRef(), 2u);
  EXPECT_EQ(raw->Release(), 1u);
  EXPECT_EQ(g_alive, 1);
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(g_alive, 0);
}

TEST(ComObject, ApartmentThreadedObjectCountsTheSame) {
  g_alive = 0;
  CApartment* raw = new CApartment;
  EXPECT_EQ(raw->AddRef(), 1u);
  IBar* bar = Query<IBar>(raw->GetUnknown());
  EXPECT_EQ(bar->Bar(), 5);
  IUnknown* unk = Query<IUnknown>(bar);
  EXPECT_EQ(unk, raw->GetUnknown());
  // raw, bar and unk make three; GetUnknown lends its pointer without adding a reference.
  EXPECT_EQ(raw->RefCount(), 3u);
  unk->Release();
  bar->Release();
  EXPECT_EQ(g_alive, 1);
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(g_alive, 0);
}

TEST(ComObject, QueryInterfaceAnswersListedInterfacesAndDeclaredBases) {
  g_alive = 0;
  {
    CComPtr<CFoo> obj = MakeCom<CFoo>();
    EXPECT_EQ(obj->RefCount(), 1u);
    IUnknown* unk = obj->GetUnknown();

    IFooEx* ex = Query<IFooEx>(unk);
    EXPECT_EQ(ex->FooEx(), 2);
    IFoo* foo = Query<IFoo>(unk);  // base of IFooEx
    EXPECT_EQ(foo->Foo(), 1);
    IDispatch* disp = Query<IDispatch>(unk);  // base of IFoo, through IFooEx
    // Compared as void* to check the exact address: this is the IDispatch inside IFoo, not the one
    // inside IBar.
    EXPECT_EQ(static_cast<void*>(disp), static_cast<void*>(static_cast<IDispatch*>(foo)));
    IBar* bar = Query<IBar>(unk);
    EXPECT_EQ(bar->Bar(), 3);
    // One from MakeCom plus ex, foo, disp and bar. The refused query below must leave this
    // unchanged.
    EXPECT_EQ(obj->RefCount(), 5u);
    Query<INotImplemented>(unk, E_NOINTERFACE);
    EXPECT_EQ(obj->RefCount(), 5u);

    // Identity: IUnknown from any interface is the same pointer.
    IUnknown* u1 = Query<IUnknown>(bar);
    IUnknown* u2 = Query<IUnknown>(disp);
    EXPECT_EQ(u1, u2);
    EXPECT_EQ(u1, unk);
    // Six queried pointers, six releases: 7 - 6 leaves the one held by obj. unk was only lent and
    // is not released.
    for (IUnknown* p : {static_cast<IUnknown*>(ex), static_cast<IUnknown*>(foo), static_cast<IUnknown*>(disp),
                        static_cast<IUnknown*>(bar), u1, u2})
      p->Release();
    EXPECT_EQ(obj->RefCount(), 1u);
    void** null = nullptr;
    EXPECT_EQ(unk->QueryInterface(IID_IUnknown, null), E_POINTER);
  }
  EXPECT_EQ(g_alive, 0);
}

TEST(ComObject, InterfaceWithoutBasesIsNotAnsweredForIDispatch) {
  auto obj = MakeCom<CPlain>();
  // IBar derives from IDispatch in C++, but without a bases list QueryInterface does not answer
  // for it.
  Query<IDispatch>(obj->GetUnknown(), E_NOINTERFACE);
  IBar* bar = Query<IBar>(obj->GetUnknown());
  bar->Release();
}

TEST(ComObject, ModuleLockFollowsLockingObjects) {
  // Measured against a starting value, so locks held elsewhere do not matter.
  const LONG before = ModuleLockCount();
  {
    auto a = MakeCom<CFoo>();
    auto b = MakeCom<CFoo>();
    EXPECT_EQ(ModuleLockCount(), before + 2);
    auto plain = MakeCom<CPlain>();  // not a locking object
    EXPECT_EQ(ModuleLockCount(), before + 2);
  }
  EXPECT_EQ(ModuleLockCount(), before);
}

TEST(ComObject, MakeComAsGivesTheInterface) {
  CComPtr<IFoo> foo = MakeComAs<IFoo, CFoo>();
  EXPECT_EQ(foo->Foo(), 1);
  // IFoo and IBar are unrelated as C++ types, so only QueryInterface can get from one to the
  // other. When it fails, as for the next pointer, the result is empty and nothing is thrown.
  CComPtr<IBar> bar(foo.p());  // QueryInterface through the smart pointer
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->Bar(), 3);
  CComPtr<INotImplemented> none(foo.p());
  EXPECT_FALSE(none);
}

TEST(ClassFactory, CreatesInstancesAndRefusesAggregation) {
  g_alive = 0;
  const LONG before = ModuleLockCount();
  auto factory = MakeCom<ClassFactory<CFoo>>();
  EXPECT_EQ(ModuleLockCount(), before) << "a class factory does not lock the module";
  IClassFactory* cf = Query<IClassFactory>(factory->GetUnknown());

  void* p = reinterpret_cast<void*>(0x1);
  // A non-null outer object asks for aggregation, which is refused; the poisoned p must still be
  // set to null.
  EXPECT_EQ(cf->CreateInstance(factory->GetUnknown(), IFoo::iid, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(g_alive, 0);

  EXPECT_EQ(cf->CreateInstance(nullptr, INotImplemented::iid, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(g_alive, 0) << "the refused instance must be destroyed";

  ASSERT_EQ(cf->CreateInstance(nullptr, IFoo::iid, &p), S_OK);
  auto* foo = static_cast<IFoo*>(p);
  EXPECT_EQ(foo->Foo(), 1);
  EXPECT_EQ(g_alive, 1);
  // The instance holds the lock through its LocksModule marker, and gives it back when destroyed.
  EXPECT_EQ(ModuleLockCount(), before + 1);
  // Zero shows that the factory kept no reference of its own to the new object.
  EXPECT_EQ(foo->Release(), 0u);
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(cf->CreateInstance(nullptr, IFoo::iid, nullptr), E_POINTER);

  // LockServer moves the same counter as locking objects do, so a TRUE must be matched by a FALSE.
  EXPECT_EQ(cf->LockServer(TRUE), S_OK);
  EXPECT_EQ(ModuleLockCount(), before + 1);
  EXPECT_EQ(cf->LockServer(FALSE), S_OK);
  EXPECT_EQ(ModuleLockCount(), before);
  // Returns the reference from Query; the one in factory goes with the smart pointer.
  cf->Release();
}

}  // namespace
