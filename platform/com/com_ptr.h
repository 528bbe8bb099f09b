// CComPtr<T>: a counted reference to a COM interface. Copying AddRefs, destruction Releases.
// Construction or assignment from another interface type QueryInterfaces for T::iid and holds
// null when the object does not have it.
#pragma once

#include <utility>

#include "platform/com/com_error.h"

template <class T>
class CComPtr {
 public:
  CComPtr() noexcept = default;
  CComPtr(std::nullptr_t) noexcept {}
  // Takes a new reference on p.
  CComPtr(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  CComPtr(const CComPtr& o) noexcept : CComPtr(o.p_) {}
  CComPtr(CComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  // QueryInterface from a pointer of another interface type.
  template <class U, class = std::enable_if_t<!std::is_convertible_v<U*, T*>>>
  explicit CComPtr(U* other) noexcept {
    if (other) other->QueryInterface(T::iid, reinterpret_cast<void**>(&p_));
  }
  template <class U, class = std::enable_if_t<!std::is_convertible_v<U*, T*>>>
  explicit CComPtr(const CComPtr<U>& other) noexcept : CComPtr(other.p()) {}
  ~CComPtr() { Release(); }

  CComPtr& operator=(CComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  CComPtr& operator=(T* p) noexcept { return *this = CComPtr(p); }
  CComPtr& operator=(std::nullptr_t) noexcept {
    Release();
    return *this;
  }

  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  operator T*() const noexcept { return p_; }
  T* p() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // For out parameters: releases what is held and returns the address to fill.
  T** operator&() noexcept {
    Release();
    return &p_;
  }

  void Release() noexcept {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // Takes ownership of p without AddRef.
  void Attach(T* p) noexcept {
    Release();
    p_ = p;
  }
  // Gives up ownership without Release.
  T* Detach() noexcept { return std::exchange(p_, nullptr); }
  // Copies out with AddRef, for [out] parameters.
  HRESULT CopyTo(T** pp) const noexcept {
    if (!pp) return E_POINTER;
    *pp = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }
  template <class U>
  HRESULT QueryInterface(U** pp) const noexcept {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(U::iid, reinterpret_cast<void**>(pp));
  }

 private:
  T* p_ = nullptr;
};

// Takes ownership of a pointer that already carries one reference (as returned by factories).
template <class T>
CComPtr<T> AdoptRef(T* p) {
  CComPtr<T> r;
  r.Attach(p);
  return r;
}
