#pragma once
// A block of named, typed values (boolean, integer, real, text) kept in insertion order, as the
// host hands options to a task.
#include <cstdint>
#include <variant>
#include <vector>

#include "QORUnicodeString.h"

// Kind codes of a value, shared with the SDAI primitive codes.
enum class QOROmxValueKind : int { Empty = 0, Integer = 1, Real = 2, Boolean = 3, Text = 5 };

class QOR_EXPORT QOROmxValue {
 public:
  QOROmxValue() = default;
  QOROmxValue(bool b) : value_(b) {}
  QOROmxValue(int i) : value_(static_cast<std::int64_t>(i)) {}
  QOROmxValue(std::int64_t i) : value_(i) {}
  QOROmxValue(double d) : value_(d) {}
  QOROmxValue(QORUnicodeString s) : value_(std::move(s)) {}
  QOROmxValue(const char* s) : value_(QORUnicodeString(s)) {}

  QOROmxValueKind GetKind() const { return static_cast<QOROmxValueKind>(kKinds[value_.index()]); }
  int GetKindCode() const { return kKinds[value_.index()]; }

  // Each getter answers false, leaving `out` unchanged, when the value is of another kind.
  bool GetBoolean(bool& out) const { return Get(out); }
  bool GetInteger(std::int64_t& out) const { return Get(out); }
  bool GetReal(double& out) const { return Get(out); }
  bool GetText(QORUnicodeString& out) const { return Get(out); }

  // Text form: "True"/"False", decimal integer, real with 15 significant digits ("%.15g"), the text
  // itself, "" when empty.
  QORUnicodeString ToText() const;

  friend bool operator==(const QOROmxValue&, const QOROmxValue&) = default;

 private:
  template <class T>
  bool Get(T& out) const {
    if (const T* p = std::get_if<T>(&value_)) {
      out = *p;
      return true;
    }
    return false;
  }
  static constexpr int kKinds[] = {0, 3, 1, 2, 5};
  std::variant<std::monostate, bool, std::int64_t, double, QORUnicodeString> value_;
};

class QOR_EXPORT QOROmxKeyValueBlock {
 public:
  struct Entry {
    QORUnicodeString key;
    QOROmxValue value;
  };

  // Sets the value of key: a new key goes last, an existing one keeps its place.
  void Set(const QORUnicodeString& key, QOROmxValue value);
  // The value of key (exact match), null when absent.
  const QOROmxValue* Get(const QORUnicodeString& key) const;
  bool Remove(const QORUnicodeString& key);
  int Size() const { return static_cast<int>(entries_.size()); }
  bool IsEmpty() const { return entries_.empty(); }
  void Clear() { entries_.clear(); }

  // Entries in insertion order.
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};
