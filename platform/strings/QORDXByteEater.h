#pragma once
// The platform's byte eater: a 64-bit digest of the bytes fed to it, in the order fed (XXH64 in
// this platform). Feeding the same bytes in other pieces gives the same digest. Lives on the
// stack and allocates nothing, so that hashing a key on a hot path costs no allocation.
//
//   QORDXByteEater eater;
//   eater.Eat(&x, sizeof x);
//   eater.Eat(&y, sizeof y);
//   const std::uint64_t key = eater.Digest();
#include <cstddef>
#include <cstdint>

#include "QORHResult.h"

class QOR_EXPORT QORDXByteEater {
 public:
  explicit QORDXByteEater(std::uint64_t seed = 0) noexcept;
  QORDXByteEater(const QORDXByteEater&) = delete;
  QORDXByteEater& operator=(const QORDXByteEater&) = delete;

  void Eat(const void* bytes, std::size_t count) noexcept;
  // The digest of everything eaten so far; eating may go on after it.
  std::uint64_t Digest() const noexcept;

 private:
  static constexpr std::size_t kStateSize = 96;
  alignas(8) unsigned char state_[kStateSize];
};
