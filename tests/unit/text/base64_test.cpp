/*
 * Checks the encoder and decoder against fixed pairs, then against each other on random bytes. The
 * fixed cases also pin the difference between a null pointer, which gives no value, and an empty
 * text, which gives an empty one.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/base64.h"

namespace tav {
namespace {

TEST(Base64, Encode) {
  struct {
    std::string in, want;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"},
               {std::string("\0\xff\xfe", 3), "AP/+"}};
  for (auto& c : cases) EXPECT_EQ(base64Encode(c.in.data(), c.in.size()), c.want) << c.in;
  EXPECT_FALSE(base64Encode(nullptr, 0).has_value());
}

TEST(Base64, Decode) {
  struct {
    std::string in;
    std::optional<std::string> want;
  } cases[] = {
      {"", std::string()},
      {"Zg==", std::string("f")},
      {"Zm8=", std::string("fo")},
      {"Zm9vYmFy", std::string("foobar")},
      {"Zm9", std::nullopt},  // not a multiple of 4
      {"Zm9vY", std::nullopt},
      {"!!!!", std::string("\0\0\0", 3)},  // outside the alphabet: zero bits
      {"AP/+", std::string("\0\xff\xfe", 3)},
  };
  for (auto& c : cases) EXPECT_EQ(base64Decode(c.in), c.want) << c.in;
  EXPECT_FALSE(base64Decode(std::string_view()).has_value());
}

TEST(Base64, RoundTripsArbitraryBytes) {
  std::mt19937 rng(7);
  // The lengths leave remainders of 0, 1 and 2 after division by three. Those below 8 stay out of
  // the encoder's eight-byte loop, the longer ones run through it.
  for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 57u, 1000u, 4099u}) {
    std::string bytes(n, '\0');
    for (char& ch : bytes) ch = static_cast<char>(rng());
    auto text = base64Encode(bytes.data(), bytes.size());
    ASSERT_TRUE(text);
    // Each started group of three bytes takes four characters: 4 bytes give 8, 57 give 76.
    EXPECT_EQ(text->size(), 4 * ((n + 2) / 3));
    EXPECT_EQ(base64Decode(*text), bytes) << n;
  }
}

}  // namespace
}  // namespace tav
