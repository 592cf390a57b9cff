#pragma once
// Lists of pointers numbered from 1 (e.g. SDAI instances of a model). The list never owns what
// it points to, and works with an incomplete pointee type. A position outside 1..Size() reads as
// null.
#include <initializer_list>
#include <vector>

#include "QORHResult.h"

template <class T>
class QORListPtr {
 public:
  using value_type = T*;
  using iterator = typename std::vector<T*>::iterator;
  using const_iterator = typename std::vector<T*>::const_iterator;

  QORListPtr() = default;
  QORListPtr(std::initializer_list<T*> items) : items_(items) {}

  int Size() const { return static_cast<int>(items_.size()); }
  int Length() const { return Size(); }
  bool IsEmpty() const { return items_.empty(); }
  void Reserve(int n) { if (n > 0) items_.reserve(static_cast<std::size_t>(n)); }

  T* operator[](int i) const { return InRange(i) ? items_[i - 1] : nullptr; }
  T* GetItem(int i) const { return (*this)[i]; }
  HRESULT SetItem(int i, T* item) {
    if (!InRange(i)) return E_INVALIDARG;
    items_[i - 1] = item;
    return S_OK;
  }

  void Append(T* item) { items_.push_back(item); }
  void Append(const QORListPtr& other) {
    if (&other == this) {
      items_.reserve(items_.size() * 2);
      items_.insert(items_.end(), items_.begin(), items_.end());
    } else {
      items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    }
  }
  HRESULT InsertAt(int i, T* item) {
    if (i < 1 || i > Size() + 1) return E_INVALIDARG;
    items_.insert(items_.begin() + (i - 1), item);
    return S_OK;
  }
  HRESULT RemoveAt(int i) {
    if (!InRange(i)) return E_INVALIDARG;
    items_.erase(items_.begin() + (i - 1));
    return S_OK;
  }
  int RemoveValue(const T* item) {
    const int at = Locate(item);
    if (at) items_.erase(items_.begin() + (at - 1));
    return at;
  }
  // Position of the first entry equal to `item` at or after `from`; 0 when absent.
  int Locate(const T* item, int from = 1) const {
    for (int i = from < 1 ? 1 : from; i <= Size(); ++i)
      if (items_[i - 1] == item) return i;
    return 0;
  }
  void Clear() { items_.clear(); }

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  friend bool operator==(const QORListPtr& a, const QORListPtr& b) { return a.items_ == b.items_; }

 private:
  bool InRange(int i) const { return i >= 1 && i <= Size(); }

  std::vector<T*> items_;
};
