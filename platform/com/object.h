// ComObject: reference counting and QueryInterface for COM objects without the boilerplate.
//
//   struct IFoo : IDispatch {
//     static constexpr IID iid = MakeGuid("...");
//     using bases = std::tuple<IDispatch>;   // also answered for IDispatch (a dual interface)
//     virtual HRESULT Foo() = 0;
//   };
//   class CFoo : public ComObject<CFoo, IFoo, ISupportErrorInfo> { ... };
//   CComPtr<CFoo> foo = MakeCom<CFoo>(args...);
//
// QueryInterface answers IUnknown, each listed interface's iid, and the iids its `bases` tuple
// lists (recursively). An interface without `bases` is answered for its own iid only, even when
// it derives from IDispatch: which iids an object hands out is its own decision. Put
// `LocksModule` among the interfaces to hold the module lock for the object's lifetime, and
// `ApartmentThreaded` for an object that only ever sees one thread: its count is then a plain
// integer rather than an atomic one.
#pragma once

#include <atomic>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/com_ptr.h"
#include "platform/com/module.h"
#include "platform/com/unknown.h"

// Marker for ComObject's interface list: the object holds the module lock while it lives.
struct LocksModule {};
// Marker for ComObject's interface list: every call and every reference change comes from the
// thread of the object's apartment.
struct ApartmentThreaded {};

namespace qg::com::detail {

template <class I, class = void>
struct InterfaceBases {
  using type = std::tuple<>;
};
template <class I>
struct InterfaceBases<I, std::void_t<typename I::bases>> {
  using type = typename I::bases;
};

// Finds riid among I and its declared bases; on a match stores the pointer (as that interface).
template <class I>
bool FindInterface(I* self, REFIID riid, void** ppv);

// Unpacks a `bases` tuple by partial specialization: the tuple of abstract interfaces is
// never instantiated.
template <class Tuple>
struct BaseList;
template <class... Bs>
struct BaseList<std::tuple<Bs...>> {
  template <class I>
  static bool Find([[maybe_unused]] I* self, [[maybe_unused]] REFIID riid, [[maybe_unused]] void** ppv) {
    return (FindInterface<Bs>(static_cast<Bs*>(self), riid, ppv) || ...);
  }
};

template <class I>
bool FindInterface(I* self, REFIID riid, void** ppv) {
  if (riid == I::iid) {
    *ppv = self;
    return true;
  }
  return BaseList<typename InterfaceBases<I>::type>::Find(self, riid, ppv);
}

template <class... Ts>
struct FirstInterface;
template <class T, class... Ts>
struct FirstInterface<T, Ts...> {
  using type = std::conditional_t<std::is_same_v<T, LocksModule> || std::is_same_v<T, ApartmentThreaded>,
                                  typename FirstInterface<Ts...>::type, T>;
};
template <>
struct FirstInterface<> {
  using type = void;
};

}  // namespace qg::com::detail

template <class Derived, class... Interfaces>
class ComObject : public Interfaces... {
 public:
  static constexpr bool kLocksModule = (std::is_same_v<Interfaces, LocksModule> || ...);
  static constexpr bool kApartmentThreaded = (std::is_same_v<Interfaces, ApartmentThreaded> || ...);
  using PrimaryInterface = typename qg::com::detail::FirstInterface<Interfaces...>::type;
  static_assert(!std::is_void_v<PrimaryInterface>, "a COM object needs at least one interface");

  ComObject() {
    if constexpr (kLocksModule) ModuleLock();
  }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(static_cast<PrimaryInterface*>(this));
    } else if (!(Find<Interfaces>(riid, ppv) || ...)) {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override {
    if constexpr (kApartmentThreaded) return ++m_refs;
    else return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  ULONG Release() override {
    ULONG n;
    if constexpr (kApartmentThreaded) n = --m_refs;
    else n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) delete static_cast<Derived*>(this);
    return n;
  }

  // The IUnknown of this object (no reference taken).
  IUnknown* GetUnknown() { return static_cast<IUnknown*>(static_cast<PrimaryInterface*>(this)); }
  // Current reference count, for tests and diagnostics.
  ULONG RefCount() const {
    if constexpr (kApartmentThreaded) return m_refs;
    else return m_refs.load(std::memory_order_relaxed);
  }

 protected:
  virtual ~ComObject() {
    if constexpr (kLocksModule) ModuleUnlock();
  }

 private:
  template <class I>
  bool Find(REFIID riid, void** ppv) {
    if constexpr (std::is_same_v<I, LocksModule> || std::is_same_v<I, ApartmentThreaded>) {
      return false;
    } else {
      return qg::com::detail::FindInterface<I>(static_cast<I*>(this), riid, ppv);
    }
  }

  std::conditional_t<kApartmentThreaded, ULONG, std::atomic<ULONG>> m_refs{0};
};

// Creates a T with new and returns it holding one reference.
template <class T, class... A>
CComPtr<T> MakeCom(A&&... args) {
  return CComPtr<T>(new T(std::forward<A>(args)...));
}

// Creates a T and returns its interface I holding one reference.
template <class I, class T, class... A>
CComPtr<I> MakeComAs(A&&... args) {
  CComPtr<T> obj = MakeCom<T>(std::forward<A>(args)...);
  return CComPtr<I>(static_cast<I*>(obj.p()));
}

// The class factory of a default-constructible COM class T: CreateInstance makes a new T and
// asks it for riid; LockServer adjusts the module lock. The factory itself does not lock.
template <class T>
class ClassFactory final : public ComObject<ClassFactory<T>, IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    T* obj = nullptr;
    try {
      obj = new T();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
    obj->AddRef();
    HRESULT hr = obj->QueryInterface(riid, ppvObject);
    obj->Release();  // the object dies here when riid was refused
    return hr;
  }
  HRESULT LockServer(BOOL fLock) override {
    if (fLock)
      ModuleLock();
    else
      ModuleUnlock();
    return S_OK;
  }
};
