/*
 * Checks the UTF-8 and UTF-16 conversions, the validity test and the quoting of script text. Fixed
 * pairs come first, then random UTF-16 that must survive a round trip, then random byte sequences
 * compared with a plain decoder written out below. That decoder is the yardstick for the last
 * test, so a change to the decoding rule has to be made in it as well. The generators have fixed
 * seeds, so a failing round comes back on the next run.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bridge/results.h"
#include "text/utf.h"

namespace tav::text {
namespace {

TEST(Utf, KnownTexts) {
  struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"plain ascii text that is longer than sixteen bytes",
       u"plain ascii text that is longer than sixteen bytes"},
      {"caf\xc3\xa9", u"caf\u00e9"},
      {"\xe6\x97\xa5\xe6\x9c\xac", u"\u65e5\u672c"},
      {"\xf0\x9f\x98\x80 after a pair, then more ascii",
       u"\U0001F600 after a pair, then more ascii"},
      {std::string("nul\0inside", 10), std::u16string(u"nul\0inside", 10)},
  };
  for (auto& c : cases) {
    EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8);
    EXPECT_TRUE(isValidUtf8(c.utf8));
  }
}

TEST(Utf, InvalidInputBecomesReplacement) {
  struct {
    std::string utf8;
    std::u16string want;
  } cases[] = {
      {"a\xff"
       "b",
       u"a\ufffdb"},
      {"\xc0\xaf", u"\ufffd\ufffd"},                      // overlong
      {"\xe6\x97", u"\ufffd\ufffd"},                      // cut short
      {"\xf5\x80\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // beyond U+10FFFF
  };
  for (auto& c : cases) {
    EXPECT_EQ(utf8ToUtf16(c.utf8), c.want);
    EXPECT_FALSE(isValidUtf8(c.utf8));
  }
  // Validity is stricter than decoding: the round-trip test below needs such three-byte surrogates
  // to decode to their unit, yet here they must not count as valid.
  EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));  // an encoded surrogate
}

TEST(Utf, RandomTextsRoundTripThroughEveryPath) {
  // Mix ASCII runs (the vector paths) with units of every width,
  // including lone surrogates, which travel as three-byte sequences.
  const char16_t units[] = {u'a', u'Z',   u' ',   0x7f,   0x80,   0x7ff,  0x800,
                            0xe9, 0x65e5, 0xffff, 0xd83d, 0xde00, 0xdbff, 0xdfff};
  std::mt19937 rng(5);
  for (int round = 0; round < 2000; ++round) {
    std::u16string text;
    // Lengths run from 0 to 69 units, so texts end at many different offsets from a vector step.
    std::size_t n = rng() % 70;
    for (std::size_t i = 0; i < n; ++i) {
      // Two draws in three add an ASCII character, the third a unit from the table. A high
      // surrogate may land just before a low one and so form a real pair.
      if (rng() % 3)
        text += u"ascii run "[rng() % 10];
      else
        text += units[rng() % (sizeof units / sizeof units[0])];
    }
    ASSERT_EQ(utf8ToUtf16(utf16ToUtf8(text)), text);
  }
}

// The decoding rule spelled out one byte at a time: a well-formed sequence
// gives its code point (encoded surrogates included), anything else one
// U+FFFD per byte.
std::u16string referenceDecode(std::string_view s) {
  std::u16string out;
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // Stray continuation bytes and 0xF5 to 0xFF get 0 here, as ASCII does; the ASCII branch takes
    // the latter out, and the rest fail the check on `extra` below.
    std::size_t extra = c >= 0xF0 && c <= 0xF4  ? 3
                        : c >= 0xE0 && c < 0xF0 ? 2
                        : c >= 0xC0 && c < 0xE0 ? 1
                                                : 0;
    if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes. E6 97 A5 starts with 6, grows to 0x197 and ends as 0x65E5.
    unsigned cp = extra ? c & (0x3Fu >> extra) : 0;
    // The last continuation byte must lie inside the text, which keeps the loop from reading past
    // the end; E6 97 alone fails as 0 + 2 is not below 2.
    bool ok = extra && i + extra < s.size();
    for (std::size_t k = 1; ok && k <= extra; ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    // The smallest code point each length may carry, indexed by `extra`. C0 AF works out to 0x2F,
    // below 0x80, and is refused as overlong.
    const unsigned least[] = {0, 0x80, 0x800, 0x10000};
    if (!ok || cp < least[extra] || cp > 0x10FFFF) {
      out += u'\ufffd';
      // Only the lead byte is skipped, so the bytes after it are judged afresh: C0 AF gives two
      // replacements, not one.
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction; its upper bits give 0xD83D and its low ten
      // 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += extra + 1;
  }
  return out;
}

TEST(Utf, ArbitraryBytesDecodeAndQuoteLikeTheReference) {
  // Pieces of every kind: ASCII runs long enough for the vector steps,
  // characters a script literal escapes, well-formed sequences of each
  // width (U+2028/9 among them), and broken, overlong, out-of-range and
  // cut-short ones.
  const std::string pieces[] = {"plain ascii run ",
                                "a",
                                "\n",
                                "\r",
                                "'",
                                "\"",
                                "\\",
                                std::string(1, '\0'),
                                "\x1f",
                                "\x7f",
                                "\xc3\xa9",
                                "\xe6\x97\xa5",
                                "\xf0\x9f\x98\x80",
                                "\xe2\x80\xa8",
                                "\xe2\x80\xa9",
                                "\xed\xa0\x80",
                                "\xed\xb0\x80",
                                "\xef\xbf\xbf",
                                "\x80",
                                "\xbf",
                                "\xc0\xaf",
                                "\xc1\xbf",
                                "\xe0\x80\x80",
                                "\xf0\x80\x80\x80",
                                "\xf4\x90\x80\x80",
                                "\xf5\x80",
                                "\xff",
                                "\xc3",
                                "\xe6\x97",
                                "\xf0\x9f\x98"};
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    std::size_t n = rng() % 40;
    // Neighbouring pieces can join into something new, such as C3 followed by 80, which is well
    // formed. The expected text therefore has to come from the joined bytes, not piece by piece.
    for (std::size_t i = 0; i < n; ++i) bytes += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    std::u16string want = referenceDecode(bytes);
    ASSERT_EQ(utf8ToUtf16(bytes), want) << round;
    for (char quote : {'\'', '"'}) {
      // The text already in the string shows that quoting appends and leaves what was there alone.
      std::string quoted = "head:";
      utf8AppendQuoted(quoted, bytes, quote);
      ASSERT_EQ(quoted, "head:" + utf16ToUtf8(quoteScriptText(want, static_cast<char16_t>(quote))))
          << round;
    }
  }
  // Long texts, where the output outgrows the input and the appending
  // form has to make room more than once.
  for (const std::string unit : {"\n", "\x01", "x\xe6\x97\xa5'"}) {
    std::string bytes;
    for (int i = 0; i < 30000; ++i) bytes += unit;
    std::string quoted;
    utf8AppendQuoted(quoted, bytes, '\'');
    EXPECT_EQ(quoted, utf16ToUtf8(quoteScriptText(referenceDecode(bytes), u'\'')));
  }
}

}  // namespace
}  // namespace tav::text
