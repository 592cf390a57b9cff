#pragma once
// Lists of values numbered from 1, the platform's way of passing names, options and handles.
// Reading a position outside 1..Size() is not an error: it yields a default value that is not part
// of the list (a null handle, an empty text), so callers can test it instead of crashing.
#include <initializer_list>
#include <utility>
#include <vector>

#include "QORHResult.h"

template <class T>
class QORListVal {
 public:
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  QORListVal() = default;
  QORListVal(std::initializer_list<T> values) : items_(values) {}

  int Size() const { return static_cast<int>(items_.size()); }
  int Length() const { return Size(); }
  bool IsEmpty() const { return items_.empty(); }
  void Reserve(int n) { if (n > 0) items_.reserve(static_cast<std::size_t>(n)); }

  const T& operator[](int i) const { return InRange(i) ? items_[i - 1] : Absent(); }
  // Out of range: a scratch value, reset at each such access; writing to it leaves the list unchanged.
  T& operator[](int i) {
    if (InRange(i)) return items_[i - 1];
    thread_local T scratch;
    scratch = T{};
    return scratch;
  }
  const T& GetItem(int i) const { return (*this)[i]; }
  // Replaces the value at i; E_INVALIDARG outside 1..Size().
  HRESULT SetItem(int i, T value) {
    if (!InRange(i)) return E_INVALIDARG;
    items_[i - 1] = std::move(value);
    return S_OK;
  }

  void Append(const T& value) { items_.push_back(value); }
  void Append(T&& value) { items_.push_back(std::move(value)); }
  void Append(const QORListVal& other) {
    if (&other == this) {
      items_.reserve(items_.size() * 2);
      items_.insert(items_.end(), items_.begin(), items_.end());
    } else {
      items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    }
  }
  // Inserts so that the value ends at position i (1..Size()+1); E_INVALIDARG otherwise.
  HRESULT InsertAt(int i, T value) {
    if (i < 1 || i > Size() + 1) return E_INVALIDARG;
    items_.insert(items_.begin() + (i - 1), std::move(value));
    return S_OK;
  }
  HRESULT RemoveAt(int i) {
    if (!InRange(i)) return E_INVALIDARG;
    items_.erase(items_.begin() + (i - 1));
    return S_OK;
  }
  // Removes the first value equal to `value`; returns its former position, 0 when absent.
  int RemoveValue(const T& value) {
    const int at = Locate(value);
    if (at) items_.erase(items_.begin() + (at - 1));
    return at;
  }
  // Position of the first value equal to `value` at or after position `from`; 0 when absent.
  int Locate(const T& value, int from = 1) const {
    for (int i = from < 1 ? 1 : from; i <= Size(); ++i)
      if (items_[i - 1] == value) return i;
    return 0;
  }
  void Clear() { items_.clear(); }

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  friend bool operator==(const QORListVal& a, const QORListVal& b) { return a.items_ == b.items_; }

 private:
  bool InRange(int i) const { return i >= 1 && i <= Size(); }
  static const T& Absent() {
    static const T empty{};
    return empty;
  }

  std::vector<T> items_;
};
