#pragma once
// Raw collections: contiguous arrays of plain values numbered from 1, with direct access to the
// data (e.g. coordinates handed to a writer three by three). Reading outside 1..Size() yields 0.
#include <initializer_list>
#include <vector>

#include "QORHResult.h"

template <class T>
class QORRawColl {
 public:
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  QORRawColl() = default;
  explicit QORRawColl(int capacity) { Reserve(capacity); }
  QORRawColl(std::initializer_list<T> values) : items_(values) {}

  int Size() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  T* Data() { return items_.data(); }
  const T* Data() const { return items_.data(); }

  T operator[](int i) const { return InRange(i) ? items_[i - 1] : T{}; }
  // Out of range: a scratch value, reset at each such access; writing to it changes nothing.
  T& operator[](int i) {
    if (InRange(i)) return items_[i - 1];
    thread_local T scratch;
    scratch = T{};
    return scratch;
  }
  HRESULT Set(int i, T value) {
    if (!InRange(i)) return E_INVALIDARG;
    items_[i - 1] = value;
    return S_OK;
  }

  void Append(T value) { items_.push_back(value); }
  void Append(const T* values, int count) {
    if (values && count > 0) items_.insert(items_.end(), values, values + count);
  }
  HRESULT InsertAt(int i, T value) {
    if (i < 1 || i > Size() + 1) return E_INVALIDARG;
    items_.insert(items_.begin() + (i - 1), value);
    return S_OK;
  }
  HRESULT RemoveAt(int i) {
    if (!InRange(i)) return E_INVALIDARG;
    items_.erase(items_.begin() + (i - 1));
    return S_OK;
  }
  // Position of the first entry equal to `value`; 0 when absent.
  int Locate(T value) const {
    for (int i = 1; i <= Size(); ++i)
      if (items_[i - 1] == value) return i;
    return 0;
  }
  // New entries are `fill`; a negative size counts as 0.
  void Resize(int size, T fill = T{}) { items_.resize(size > 0 ? static_cast<std::size_t>(size) : 0, fill); }
  void Reserve(int capacity) { if (capacity > 0) items_.reserve(static_cast<std::size_t>(capacity)); }
  // Empties the collection and keeps its memory for the next use.
  void Clear() { items_.clear(); }

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

 private:
  bool InRange(int i) const { return i >= 1 && i <= Size(); }

  std::vector<T> items_;
};

using QORRawColldouble = QORRawColl<double>;
using QORRawCollfloat = QORRawColl<float>;
using QORRawCollint = QORRawColl<int>;
using QORRawCollPV = QORRawColl<void*>;
