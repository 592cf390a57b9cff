#include "QORDXByteEater.h"

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

namespace {

static_assert(sizeof(XXH64_state_t) <= sizeof(QORDXByteEater) && alignof(XXH64_state_t) <= alignof(QORDXByteEater),
              "the byte eater holds the hash state in place");

XXH64_state_t* State(unsigned char* bytes) { return reinterpret_cast<XXH64_state_t*>(bytes); }
const XXH64_state_t* State(const unsigned char* bytes) { return reinterpret_cast<const XXH64_state_t*>(bytes); }

}  // namespace

QORDXByteEater::QORDXByteEater(std::uint64_t seed) noexcept { XXH64_reset(State(state_), seed); }

void QORDXByteEater::Eat(const void* bytes, std::size_t count) noexcept {
  if (bytes && count) XXH64_update(State(state_), bytes, count);
}

std::uint64_t QORDXByteEater::Digest() const noexcept { return XXH64_digest(State(state_)); }
