/*
 * Holds the UTF-8 and UTF-16 converters to fixed pairs in both directions, to exact replacement
 * output for malformed bytes, and to a seeded random round trip. The validity check is asked about
 * the fixed texts as well, so it and the converter must judge those tables alike.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/utf.h"

namespace tav::platform {
namespace {

TEST(Utf, KnownTexts) {
  struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"plain ascii text that is longer than sixteen bytes", u"plain ascii text that is longer than sixteen bytes"},
      {"caf\xc3\xa9", u"caf\u00e9"},
      {"\xe6\x97\xa5\xe6\x9c\xac", u"\u65e5\u672c"},
      {"\xf0\x9f\x98\x80 after a pair, then more ascii", u"\U0001F600 after a pair, then more ascii"},
      {std::string("nul\0inside", 10), std::u16string(u"nul\0inside", 10)},
  };
  for (auto& c : cases) {
    EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8);
    EXPECT_TRUE(isValidUtf8(c.utf8));
  }
}

// One U+FFFD stands for one offending byte, not for one sequence: f5 80 80 80 gives four, and the
// cut-short e6 97 gives two.
TEST(Utf, InvalidInputBecomesReplacement) {
  struct {
    std::string utf8;
    std::u16string want;
  } cases[] = {
      {"a\xff" "b", u"a\ufffdb"},
      {"\xc0\xaf", u"\ufffd\ufffd"},          // overlong
      {"\xe6\x97", u"\ufffd\ufffd"},          // cut short
      {"\xf5\x80\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // beyond U+10FFFF
  };
  for (auto& c : cases) {
    EXPECT_EQ(utf8ToUtf16(c.utf8), c.want);
    EXPECT_FALSE(isValidUtf8(c.utf8));
  }
  // Kept out of the table since no replacement is expected here: the round trip below needs such
  // three-byte surrogates to convert back to themselves.
  EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));  // an encoded surrogate
}

TEST(Utf, RandomTextsRoundTripThroughEveryPath) {
  // Mix ASCII runs (the vector paths) with units of every width,
  // including lone surrogates, which travel as three-byte sequences.
  const char16_t units[] = {u'a', u'Z', u' ', 0x7f, 0x80, 0x7ff, 0x800, 0xe9, 0x65e5, 0xffff,
                            0xd83d, 0xde00, 0xdbff, 0xdfff};
  std::mt19937 rng(5);
  for (int round = 0; round < 2000; ++round) {
    std::u16string text;
    std::size_t n = rng() % 70;
    for (std::size_t i = 0; i < n; ++i) {
      if (rng() % 3) text += u"ascii run "[rng() % 10];
      else text += units[rng() % (sizeof units / sizeof units[0])];
    }
    ASSERT_EQ(utf8ToUtf16(utf16ToUtf8(text)), text);
  }
}

}  // namespace
}  // namespace tav::platform
