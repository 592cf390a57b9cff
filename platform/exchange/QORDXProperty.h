#pragma once
// One property of the host's property lists: five texts, in the order of the constructor (name,
// value, value type or magnitude, formatted value, group). Properties compare text by text in that
// order, so an ordered set of them keeps one property of each equal group.
#include <compare>
#include <cstddef>
#include <functional>
#include <utility>

#include "QORUnicodeString.h"

class QORDXProperty {
 public:
  QORDXProperty() = default;
  QORDXProperty(QORUnicodeString name, QORUnicodeString value, QORUnicodeString type,
                QORUnicodeString formattedValue, QORUnicodeString group)
      : _Name(std::move(name)),
        _Value(std::move(value)),
        _Type(std::move(type)),
        _FormattedValue(std::move(formattedValue)),
        _Group(std::move(group)) {}

  const QORUnicodeString& GetName() const { return _Name; }
  const QORUnicodeString& GetValue() const { return _Value; }
  const QORUnicodeString& GetType() const { return _Type; }
  const QORUnicodeString& GetFormattedValue() const { return _FormattedValue; }
  const QORUnicodeString& GetGroup() const { return _Group; }
  void SetName(QORUnicodeString name) { _Name = std::move(name); }
  void SetValue(QORUnicodeString value) { _Value = std::move(value); }
  void SetType(QORUnicodeString type) { _Type = std::move(type); }
  void SetFormattedValue(QORUnicodeString text) { _FormattedValue = std::move(text); }
  void SetGroup(QORUnicodeString group) { _Group = std::move(group); }

  friend bool operator==(const QORDXProperty&, const QORDXProperty&) = default;
  friend std::strong_ordering operator<=>(const QORDXProperty&, const QORDXProperty&) = default;

 private:
  QORUnicodeString _Name;
  QORUnicodeString _Value;
  QORUnicodeString _Type;
  QORUnicodeString _FormattedValue;
  QORUnicodeString _Group;
};

template <>
struct std::hash<QORDXProperty> {
  std::size_t operator()(const QORDXProperty& p) const noexcept {
    const std::hash<QORUnicodeString> h;
    std::size_t seed = 0;
    for (const QORUnicodeString* text :
         {&p.GetName(), &p.GetValue(), &p.GetType(), &p.GetFormattedValue(), &p.GetGroup()})
      seed ^= h(*text) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
    return seed;
  }
};
