#pragma once
// Map from fixed-length tuples of single-precision values to integers, used to number the
// vertices of tessellations. Keys are equal when all their values are equal (0.0 equals -0.0; a
// NaN equals a NaN of the same bits). Emptying keeps the memory, so a map reused for every face
// set does not allocate again.
#include <cstdint>
#include <vector>

#include "QORHResult.h"

class QOR_EXPORT QORMapOfNFloatsToInt {
 public:
  // keyLength: values per key (at least 1). size: expected number of keys; memory for them is
  // taken as the map fills, not up front.
  QORMapOfNFloatsToInt(int keyLength, int size);

  int GetKeyLength() const { return keyLength_; }
  int Size() const { return static_cast<int>(values_.size()); }

  // True, with the key's value, when `key` (GetKeyLength() values) is in the map.
  bool Locate(const float* key, int& value) const;
  // Adds key -> value; false, and nothing changed, when the key is already there or null.
  bool Insert(const float* key, int value);
  void RemoveAll();

 private:
  std::uint64_t Hash(const float* key) const;
  bool Same(const float* key, std::size_t entry) const;
  std::size_t FindSlot(const float* key, std::uint64_t hash) const;
  void Grow();

  int keyLength_;
  std::size_t expected_;
  std::vector<float> keys_;            // keyLength_ values per entry, in insertion order
  std::vector<int> values_;
  std::vector<std::int32_t> slots_;    // open addressing; -1 = free, else entry index
};
