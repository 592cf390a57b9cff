#pragma once
// `_var` handles: a handle holds one reference to an interface of a component and releases it
// when it goes. Built from a pointer or handle of another type, it asks the object for its own
// interface by identifier and is null when the object does not answer it; null is accepted
// everywhere. Each interface QORIFoo has the alias QORIFoo_var = QORVar<QORIFoo>.
#include <cstddef>
#include <type_traits>
#include <utility>

#include "QORBaseUnknown.h"

template <class I>
class QORVar {
  static_assert(std::is_base_of_v<QORBaseUnknown, I>, "QORVar holds components");

 public:
  using Interface = I;

  QORVar() noexcept = default;
  QORVar(std::nullptr_t) noexcept {}
  // Takes a new reference; the creator keeps its own (see Adopt and QORMake).
  template <class T>
    requires std::is_base_of_v<QORBaseUnknown, T>
  QORVar(T* object) {
    Set(object);
  }
  QORVar(const QORVar& other) noexcept : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  QORVar(QORVar&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class J>
  QORVar(const QORVar<J>& other) {
    Set(other.Get());
  }
  template <class J>
  QORVar(QORVar<J>&& other) {
    if constexpr (std::is_convertible_v<J*, I*>) {
      p_ = other.Detach();
    } else {
      Set(other.Get());
      other = nullptr;
    }
  }
  ~QORVar() { Reset(); }

  QORVar& operator=(const QORVar& other) noexcept {
    QORVar(other).Swap(*this);
    return *this;
  }
  QORVar& operator=(QORVar&& other) noexcept {
    QORVar(std::move(other)).Swap(*this);
    return *this;
  }
  template <class J>
  QORVar& operator=(const QORVar<J>& other) {
    QORVar(other).Swap(*this);
    return *this;
  }
  template <class J>
  QORVar& operator=(QORVar<J>&& other) {
    QORVar(std::move(other)).Swap(*this);
    return *this;
  }
  template <class T>
    requires std::is_base_of_v<QORBaseUnknown, T>
  QORVar& operator=(T* object) {
    QORVar(object).Swap(*this);
    return *this;
  }
  QORVar& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }

  // Takes over a reference the caller already holds (a creation reference, a QueryInterface
  // answer) without adding one.
  static QORVar Adopt(I* object) noexcept {
    QORVar v;
    v.p_ = object;
    return v;
  }

  I* Get() const noexcept { return p_; }
  I* operator->() const noexcept { return p_; }
  I& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // Hands the reference to the caller and empties the handle.
  I* Detach() noexcept { return std::exchange(p_, nullptr); }
  void Reset() noexcept {
    if (I* p = std::exchange(p_, nullptr)) p->Release();
  }
  void Swap(QORVar& other) noexcept { std::swap(p_, other.p_); }

  friend bool operator==(const QORVar& a, const QORVar& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const QORVar& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  template <class T>
  void Set(T* object) {
    if (!object) return;
    if constexpr (std::is_convertible_v<T*, I*>) {
      p_ = object;
      p_->AddRef();
    } else {
      static_assert(std::is_same_v<I, QORBaseUnknown> || QORIIDOf<I> != IID_QORBaseUnknown,
                    "casting to I needs I::kIID: declare it in the interface");
      void* answer = nullptr;
      QORBaseUnknown* base = object;
      if (SUCCEEDED(base->QueryInterface(QORIIDOf<I>, &answer))) p_ = static_cast<I*>(answer);
    }
  }

  I* p_ = nullptr;
};

using QORBaseUnknown_var = QORVar<QORBaseUnknown>;

// Allocates a component and hands its creation reference to the returned handle.
template <class T, class... Args>
QORVar<T> QORMake(Args&&... args) {
  return QORVar<T>::Adopt(new T(std::forward<Args>(args)...));
}
