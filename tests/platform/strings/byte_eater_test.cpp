// The platform's byte eater: the XXH64 digest of what it was fed (the published test values of
// xxHash), the same whatever the pieces the bytes come in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "QORDXByteEater.h"

namespace {

std::uint64_t Digest(std::string_view text, std::size_t piece) {
  QORDXByteEater eater;
  for (std::size_t at = 0; at < text.size(); at += piece) eater.Eat(text.data() + at, std::min(piece, text.size() - at));
  return eater.Digest();
}

TEST(ByteEater, DigestsAsXXH64InAnyPieces) {
  struct Case {
    std::string_view text;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"", 0xEF46DB3751D8E999ull},
      {"a", 0xD24EC4F1A98C6E5Bull},
      {"abc", 0x44BC2CF5AD770999ull},
      {"Nobody inspects the spammish repetition", 0xFBCEA83C8A378BF1ull},
  };
  for (const Case& c : cases)
    for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(8), std::size_t(64)})
      EXPECT_EQ(Digest(c.text, piece), c.digest) << "'" << c.text << "' in pieces of " << piece;
  // A seed gives another digest; eating nothing changes nothing.
  QORDXByteEater seeded(1);
  seeded.Eat(nullptr, 0);
  EXPECT_NE(seeded.Digest(), 0xEF46DB3751D8E999ull);
}

}  // namespace
