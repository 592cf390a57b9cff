// The design reader's numbers and keys: every number reads as the double nearest to its text, and
// keys are told apart by each of their bytes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QORExchangeDesignFile.h"

namespace {

// A design whose header's box gives six numbers (texts), which no check bounds.
std::string BoxDesign(const std::string* six) {
  std::string text = "{\"name\": \"numbers\",\n \"header\": {\"box\": [";
  for (int i = 0; i < 6; ++i) text += (i ? ", " : "") + six[i];
  return text + "]}}";
}

// The box as the design written back gives it (nlohmann's reader, its numbers converted by the
// C library).
std::vector<double> BoxWrittenBack(const QORDXDesign& design) {
  const nlohmann::json written = nlohmann::json::parse(WriteDesignText(design));
  return written["header"]["box"].get<std::vector<double>>();
}

TEST(DesignReader, EveryNumberReadsAsTheNearestDouble) {
  // Full-precision decimals, with and without exponents, within the modeller's size box and beyond.
  std::vector<std::string> texts = {
      "0.30000000000000004",     "0.3000000000000000444",  "0.1",
      "0.7071067811865476",      "0.38268343236508956",    "-0.9238795325112867",
      "6.123233995736766e-17",   "1.2246467991473532e-16", "123456789.12345678901",
      "1e9",                     "-1E+9",                  "4.9406564584124654e-324",
      "2.2250738585072011e-308", "1e-27",                  "5e-28",
      "9999999999999999999e-28", "18446744073709551615e-19", "-0.0e5",
  };
  // Exactly halfway between two doubles (2^53 + 1 times a power of two), and next to that.
  for (int k = 0; k <= 9; ++k) {
    const unsigned long long w = ((1ull << 53) + 1) << k;
    for (const unsigned long long v : {w, w - 1, w + 1}) {
      texts.push_back(std::to_string(v) + ".0");
      texts.push_back(std::to_string(v) + "e0");
      texts.push_back(std::to_string(v / 10) + "." + std::to_string(v % 10) + "e1");
    }
  }
  for (const char* half : {"4503599627370496.5", "2251799813685248.25", "1125899906842624.125", "-4503599627370496.5"})
    texts.push_back(half);
  // Random values in every form the writers use, and next to halfway points.
  std::mt19937_64 random(39);
  std::uniform_real_distribution<double> magnitude(-9, 8.9);
  char text[64];
  for (int i = 0; i < 6000; ++i) {
    const double v = std::pow(10.0, magnitude(random)) * (random() % 2 ? 1 : -1);
    const char* const formats[] = {"%.17g", "%.16g", "%.18g", "%.19g", "%.15e", "%.16e", "%.18e", "%.12f"};
    std::snprintf(text, sizeof text, formats[i % 8], v);
    texts.push_back(text);
    const long double low = v, high = std::nextafter(v, 2 * v);
    std::snprintf(text, sizeof text, i % 2 ? "%.19Lg" : "%.18Le", low + (high - low) / 2);
    texts.push_back(text);
  }
  while (texts.size() % 6) texts.push_back("0");

  for (std::size_t i = 0; i < texts.size(); i += 6) {
    std::string error;
    const QORDXDesign design = ReadDesignText(BoxDesign(&texts[i]), error);
    ASSERT_TRUE(design) << error;
    const std::vector<double> read = BoxWrittenBack(design);
    ASSERT_EQ(read.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
      const double expected = std::strtod(texts[i + k].c_str(), nullptr);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(read[k]), std::bit_cast<std::uint64_t>(expected))
          << texts[i + k] << " read as " << read[k] << ", not " << expected;
    }
  }
}

TEST(DesignReader, KeysDifferingInAnyByteAreOtherKeys) {
  // Fields a vertex may have, of 2 to 15 bytes, each with one byte changed: an unknown field.
  const char* const keys[] = {"id", "name", "point", "colour", "opacity", "line_width", "modeller_id",
                              "construction", "user_properties", "sampling_points", "tessellated"};
  for (const std::string key : keys) {
    for (std::size_t at = 0; at < key.size(); ++at) {
      std::string other = key;
      other[at] = other[at] == 'x' ? 'y' : 'x';
      SCOPED_TRACE(other);
      const std::string text = R"({"name": "keys", "products": [{"id": "p", "representations": [
        {"type": "BoundaryRepresentation", "vertices": [{"point": [0, 0, 0], ")" + other + R"(": 1}]}]}]})";
      std::string error;
      EXPECT_FALSE(ReadDesignText(text, error));
      EXPECT_EQ(error, "line 2: products[0].representations[0].vertices[0]." + other + ": unknown field");
    }
  }
  // The same keys twice in one object, and keys that share their first and last eight bytes.
  std::string error;
  EXPECT_FALSE(ReadDesignText(R"({"name": "a", "roots": [], "name": "b"})", error));
  EXPECT_EQ(error, "line 1: name: duplicate field");
  EXPECT_FALSE(ReadDesignText(R"({"abcdefgh_1_abcdefgh": 1, "abcdefgh_2_abcdefgh": 2, "abcdefgh_1_abcdefgh": 3})", error));
  EXPECT_EQ(error, "line 1: abcdefgh_1_abcdefgh: duplicate field");
}

}  // namespace
