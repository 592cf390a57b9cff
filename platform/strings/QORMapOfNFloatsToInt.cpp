#include "QORMapOfNFloatsToInt.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

std::uint32_t Bits(float f) {
  if (f == 0.0f) f = 0.0f;  // one key for 0.0 and -0.0
  return std::bit_cast<std::uint32_t>(f);
}

}  // namespace

QORMapOfNFloatsToInt::QORMapOfNFloatsToInt(int keyLength, int size)
    : keyLength_(keyLength < 1 ? 1 : keyLength), expected_(size > 0 ? static_cast<std::size_t>(size) : 0) {}

std::uint64_t QORMapOfNFloatsToInt::Hash(const float* key) const {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < keyLength_; ++i) {
    h ^= Bits(key[i]);
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  return h;
}

bool QORMapOfNFloatsToInt::Same(const float* key, std::size_t entry) const {
  const float* stored = keys_.data() + entry * keyLength_;
  for (int i = 0; i < keyLength_; ++i)
    if (Bits(key[i]) != Bits(stored[i])) return false;
  return true;
}

// The slot holding key, else the free slot where it would go.
std::size_t QORMapOfNFloatsToInt::FindSlot(const float* key, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const std::int32_t e = slots_[s];
    if (e < 0 || Same(key, static_cast<std::size_t>(e))) return s;
  }
}

bool QORMapOfNFloatsToInt::Locate(const float* key, int& value) const {
  if (!key || slots_.empty()) return false;
  const std::int32_t e = slots_[FindSlot(key, Hash(key))];
  if (e < 0) return false;
  value = values_[static_cast<std::size_t>(e)];
  return true;
}

void QORMapOfNFloatsToInt::Grow() {
  if (slots_.empty()) {
    // A first share of the expected keys; the rest comes as they arrive.
    const std::size_t first = std::min<std::size_t>(expected_, 4096);
    keys_.reserve(first * keyLength_);
    values_.reserve(first);
  }
  const std::size_t capacity = slots_.empty() ? std::size_t{64} : slots_.size() * 2;
  slots_.assign(capacity, -1);
  for (std::size_t e = 0; e < values_.size(); ++e) {
    const float* key = keys_.data() + e * keyLength_;
    slots_[FindSlot(key, Hash(key))] = static_cast<std::int32_t>(e);
  }
}

bool QORMapOfNFloatsToInt::Insert(const float* key, int value) {
  if (!key) return false;
  if ((values_.size() + 1) * 2 > slots_.size()) Grow();  // load factor at most 1/2
  const std::size_t s = FindSlot(key, Hash(key));
  if (slots_[s] >= 0) return false;
  slots_[s] = static_cast<std::int32_t>(values_.size());
  keys_.insert(keys_.end(), key, key + keyLength_);
  values_.push_back(value);
  return true;
}

void QORMapOfNFloatsToInt::RemoveAll() {
  if (values_.empty()) return;
  if (values_.size() * 8 < slots_.size()) {
    // Few keys in a map grown by an earlier fill: free their slots alone, so that emptying costs
    // what was filed, not the map's size. Latest first: the slots on an earlier key's probe path
    // hold keys filed before it (growing refiles in filing order), which are still there.
    for (std::size_t e = values_.size(); e-- > 0;) {
      const float* key = keys_.data() + e * keyLength_;
      slots_[FindSlot(key, Hash(key))] = -1;
    }
  } else {
    std::fill(slots_.begin(), slots_.end(), -1);
  }
  keys_.clear();
  values_.clear();
}
