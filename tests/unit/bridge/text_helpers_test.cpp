/*
 * Exercises the growable UTF-16 buffer and the Base64 functions. The buffer tests append to one
 * TextBuffer, inspect its fields and release it with textFree, after which the same object can
 * start again from empty. The Base64 tests compare fixed pairs in each direction, then send
 * generated bytes through both.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bridge/base64.h"
#include "bridge/text_buffer.h"

namespace tav {
namespace {

TEST(TextBuffer, GrowthRule) {
  TextBuffer b;
  EXPECT_EQ(b.text, nullptr);
  std::u16string a150(150, u'a');
  ASSERT_TRUE(textAppend(b, a150));
  EXPECT_EQ(b.capacity, 150u);
  EXPECT_EQ(b.length, 150u);
  EXPECT_EQ(b.text[150], 0);
  textFree(b);

  ASSERT_TRUE(textAppend(b, u"12345"));
  // From empty, 5 units give 100 but 150 gave 150: the expected numbers fit a step of 100 or the
  // appended length, whichever is larger.
  EXPECT_EQ(b.capacity, 100u);
  ASSERT_TRUE(textAppend(b, std::u16string(96, u'x')));  // 5 + 96 reaches 100
  EXPECT_EQ(b.capacity, 200u);
  EXPECT_EQ(b.length, 101u);
  ASSERT_TRUE(textAppend(b, std::u16string(98, u'y')));  // 199 < 200: no growth
  EXPECT_EQ(b.capacity, 200u);
  ASSERT_TRUE(textAppend(b, u"z"));  // 200 reaches 200
  EXPECT_EQ(b.capacity, 300u);
  EXPECT_EQ(textView(b), u"12345" + std::u16string(96, u'x') + std::u16string(98, u'y') + u"z");
  EXPECT_EQ(b.text[b.length], 0);
  textFree(b);

  // Appending nothing still allocates, so the text becomes a terminated empty string instead of
  // staying null.
  ASSERT_TRUE(textAppendN(b, u"", 0));
  EXPECT_EQ(b.capacity, 100u);
  ASSERT_NE(b.text, nullptr);
  EXPECT_EQ(b.text[0], 0);
  textFree(b);
}

TEST(TextBuffer, ManySmallAppendsKeepContent) {
  TextBuffer b;
  std::u16string want;
  for (int i = 0; i < 20000; ++i) {
    std::u16string piece = u"row" + std::u16string(static_cast<std::size_t>(i % 7), u'.');
    ASSERT_TRUE(textAppend(b, piece));
    want += piece;
  }
  EXPECT_EQ(textView(b), want);
  EXPECT_GE(b.capacity, b.length);
  textFree(b);
}

TEST(Base64, Encode) {
  // In the last row the bytes 00 FF FE split into the 6-bit values 0, 15, 63 and 62, giving
  // "AP/+"; the explicit length keeps the leading NUL from ending the string.
  struct {
    std::string in, want;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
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
      {"Zm9", std::nullopt},       // not a multiple of 4
      {"Zm9vY", std::nullopt},
      {"!!!!", std::string("\0\0\0", 3)},  // outside the alphabet: zero bits
      {"AP/+", std::string("\0\xff\xfe", 3)},
  };
  for (auto& c : cases) EXPECT_EQ(base64Decode(c.in), c.want) << c.in;
  // A default view has a null data pointer, which is refused, while the empty string in the first
  // row decodes to empty text.
  EXPECT_FALSE(base64Decode(std::string_view()).has_value());
}

TEST(Base64, RoundTripsArbitraryBytes) {
  std::mt19937 rng(7);
  for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 57u, 1000u, 4099u}) {
    std::string bytes(n, '\0');
    for (char& ch : bytes) ch = static_cast<char>(rng());
    auto text = base64Encode(bytes.data(), bytes.size());
    ASSERT_TRUE(text);
    // Each started group of 3 bytes gives 4 characters, so 1000 bytes give 1336 and no room is
    // left for line breaks.
    EXPECT_EQ(text->size(), 4 * ((n + 2) / 3));
    EXPECT_EQ(base64Decode(*text), bytes) << n;
  }
}

}  // namespace
}  // namespace tav
