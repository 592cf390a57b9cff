#pragma once
// Hash dictionary from texts to untyped pointers. It never owns the values: callers that store
// reference-counted objects release them before emptying it.
#include <string>
#include <string_view>
#include <unordered_map>

#include "QORUnicodeString.h"

class QORHashDico {
 public:
  // `size`: expected number of keys.
  explicit QORHashDico(int size = 0) {
    if (size > 0) map_.reserve(static_cast<std::size_t>(size));
  }

  // Adds key -> value; false, and nothing changed, when the key is already there.
  bool Insert(const QORUnicodeString& key, void* value) { return map_.emplace(key.ToUTF8(), value).second; }
  // Adds or replaces; returns the value replaced, null when the key is new.
  void* Replace(const QORUnicodeString& key, void* value) {
    auto [it, added] = map_.try_emplace(key.ToUTF8(), value);
    if (added) return nullptr;
    void* previous = it->second;
    it->second = value;
    return previous;
  }
  // The value of key, null when absent (or when null was stored).
  void* Locate(const QORUnicodeString& key) const {
    const auto it = map_.find(key.View());
    return it == map_.end() ? nullptr : it->second;
  }
  bool Contains(const QORUnicodeString& key) const { return map_.find(key.View()) != map_.end(); }
  // Removes key; returns its value, null when absent.
  void* Remove(const QORUnicodeString& key) {
    const auto it = map_.find(key.View());
    if (it == map_.end()) return nullptr;
    void* value = it->second;
    map_.erase(it);
    return value;
  }
  int Size() const { return static_cast<int>(map_.size()); }
  void RemoveAll() { map_.clear(); }

  // Calls f(key text, value) for every entry, in no particular order.
  template <class F>
  void ForEach(F&& f) const {
    for (const auto& [key, value] : map_) f(std::string_view(key), value);
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, void*, Hash, std::equal_to<>> map_;
};
