#include "QOROmxKeyValueBlock.h"

#include <algorithm>

QORUnicodeString QOROmxValue::ToText() const {
  QORUnicodeString text;
  if (const bool* b = std::get_if<bool>(&value_)) text = *b ? "True" : "False";
  else if (const std::int64_t* i = std::get_if<std::int64_t>(&value_)) text.BuildFromNum(*i, "%lld");
  else if (const double* d = std::get_if<double>(&value_)) text.BuildFromNum(*d, "%.15g");
  else if (const QORUnicodeString* s = std::get_if<QORUnicodeString>(&value_)) text = *s;
  return text;
}

void QOROmxKeyValueBlock::Set(const QORUnicodeString& key, QOROmxValue value) {
  for (Entry& e : entries_) {
    if (e.key == key) {
      e.value = std::move(value);
      return;
    }
  }
  entries_.push_back({key, std::move(value)});
}

const QOROmxValue* QOROmxKeyValueBlock::Get(const QORUnicodeString& key) const {
  for (const Entry& e : entries_)
    if (e.key == key) return &e.value;
  return nullptr;
}

bool QOROmxKeyValueBlock::Remove(const QORUnicodeString& key) {
  return std::erase_if(entries_, [&](const Entry& e) { return e.key == key; }) > 0;
}
