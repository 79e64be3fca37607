// utf8AppendQuoted's vector blocks against its byte loop alone: every
// level this CPU runs must write the bytes of the byte loop, for texts
// built to end blocks at each awkward place (a byte to escape, a
// malformed or cut sequence, an encoded surrogate, a line separator at
// every offset of a block, sequences across block edges) and for random
// ones. The byte loop itself is held to the UTF-16 quoting by utf_test.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "text/quote_simd.h"
#include "text/utf.h"
#include "tools/exec/console_line.h"

namespace tav::text {
namespace {

// The quoting of `text` at `level`, after a head that moves where the
// output starts.
std::string quotedAt(QuoteLevel level, std::string_view text, char quote, std::size_t head) {
  EXPECT_TRUE(forceQuoteLevel(level));
  std::string out(head, 'h');
  text::utf8AppendQuoted(out, text, quote);
  resetQuoteLevel();
  return out;
}

std::vector<QuoteLevel> vectorLevels() {
  std::vector<QuoteLevel> levels;
  for (QuoteLevel level : QUOTE_LEVELS)
    if (level != QuoteLevel::SCALAR && quoteLevelAvailable(level)) levels.push_back(level);
  return levels;
}

// Equal at every vector level to the byte loop's quoting, or the level
// and where the outputs first differ.
testing::AssertionResult sameAtEveryLevel(std::string_view text, std::size_t head = 1) {
  for (char quote : {'\'', '"'}) {
    std::string want = quotedAt(QuoteLevel::SCALAR, text, quote, head);
    for (QuoteLevel level : vectorLevels()) {
      std::string got = quotedAt(level, text, quote, head);
      if (got == want) continue;
      std::size_t at = 0;
      while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
      std::size_t from = at < 8 ? 0 : at - 8;
      return testing::AssertionFailure()
             << quoteLevelName(level) << " with " << quote << ": sizes " << got.size() << " and "
             << want.size() << ", first difference at " << at << ": "
             << testing::PrintToString(got.substr(from, 24)) << " instead of "
             << testing::PrintToString(want.substr(from, 24)) << " for "
             << testing::PrintToString(std::string(text));
    }
  }
  return testing::AssertionSuccess();
}

TEST(QuoteLevels, TheWidestLevelTheCpuRunsIsTheOneInUse) {
  resetQuoteLevel();
#if defined(__x86_64__)
  EXPECT_TRUE(quoteLevelAvailable(QuoteLevel::SSE2));
#if !defined(_WIN32)
  __builtin_cpu_init();
  EXPECT_EQ(quoteLevelAvailable(QuoteLevel::AVX2), __builtin_cpu_supports("avx2") != 0);
#endif
#endif
  QuoteLevel widest = QuoteLevel::SCALAR;
  for (QuoteLevel level : QUOTE_LEVELS)
    if (quoteLevelAvailable(level)) widest = level;
  EXPECT_EQ(quoteLevel(), widest);
  EXPECT_EQ(quoteBlocks() == nullptr, widest == QuoteLevel::SCALAR);
  // Forcing a level takes effect; one the CPU lacks is refused and
  // changes nothing.
  for (QuoteLevel level : QUOTE_LEVELS) {
    SCOPED_TRACE(quoteLevelName(level));
    if (forceQuoteLevel(level)) {
      EXPECT_EQ(quoteLevel(), level);
      EXPECT_EQ(quoteBlocks() == nullptr, level == QuoteLevel::SCALAR);
    } else {
      EXPECT_FALSE(quoteLevelAvailable(level));
      EXPECT_EQ(quoteLevel(), widest);
    }
    resetQuoteLevel();
  }
}

// What may stand at a block's edge: every byte a literal escapes, the
// line separators and their near neighbours, encoded surrogates alone
// and paired, the edges of each sequence width's ranges, and malformed
// bytes of every kind.
std::vector<std::string> edgeItems() {
  std::vector<std::string> items;
  items.reserve(96);
  for (int c = 0; c < 0x20; ++c) items.emplace_back(1, static_cast<char>(c));
  for (const char* s : {"\\",
                        "'",
                        "\"",
                        "\x7f",
                        "\xe2\x80\xa8",
                        "\xe2\x80\xa9",
                        "\xe2\x80\xa7",
                        "\xe2\x80\xaa",
                        "\xe2\x81\xa8",
                        "\xe3\x80\xa8",
                        "\xed\xa0\x80",
                        "\xed\xaf\xbf",
                        "\xed\xb0\x80",
                        "\xed\xbf\xbf",
                        "\xed\xa0\xbd\xed\xb8\x80",
                        "\xed\xa0\xbd\xed\xa0\xbd",
                        "\xed\x9f\xbf",
                        "\xee\x80\x80",
                        "\xe0\xa0\x80",
                        "\xe0\x9f\xbf",
                        "\xe0\x80\x80",
                        "\xef\xbf\xbf",
                        "\xc2\x80",
                        "\xdf\xbf",
                        "\xc0\x80",
                        "\xc1\xbf",
                        "\xf0\x90\x80\x80",
                        "\xf0\x8f\xbf\xbf",
                        "\xf4\x8f\xbf\xbf",
                        "\xf4\x90\x80\x80",
                        "\xf5\x80\x80\x80",
                        "\xf8\x88\x80\x80\x80",
                        "\x80",
                        "\xbf",
                        "\xfe",
                        "\xff",
                        "\xc3",
                        "\xe6\x97",
                        "\xf0\x9f\x98",
                        "\xc3\xa9\xa9",
                        "\xe6\xc3\xa9",
                        "\xf0\x9f\xc3\xa9",
                        "\xe6\x97\xa5\x80",
                        "\xc3'",
                        "\xe6\x97\n"})
    items.emplace_back(s);
  return items;
}

// Texts the blocks would copy whole, of each sequence width, so that
// the blocks before an item carry a sequence across their edges.
const char* const FILLERS[] = {"plain", "\xc3\xa9", "\xe6\x97\xa5", "\xf0\x9f\x98\x80",
                               "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80"};

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

// The filler's characters up to `length` bytes, the last few bytes made
// up with ASCII.
std::string fill(std::string_view filler, std::size_t length) {
  std::string text;
  while (text.size() + filler.size() <= length) text += filler;
  text.append(length - text.size(), 'x');
  return text;
}

TEST(QuoteLevels, EachAwkwardItemAtEveryOffsetOfABlock) {
  for (const std::string& item : edgeItems()) {
    for (const char* filler : FILLERS) {
      // Two units of the blocks and more, so the item meets each vector
      // and unit edge with each byte of its own; then the same item
      // twice, a vector apart and one byte apart.
      for (std::size_t offset = 0; offset < 140; ++offset) {
        std::string text = fill(filler, offset) + item + fill(filler, 200);
        ASSERT_TRUE(sameAtEveryLevel(text)) << "at " << offset;
        text = joined(
            {fill(filler, offset), item, fill(filler, 31), item, item, fill(filler, 160)});
        ASSERT_TRUE(sameAtEveryLevel(text)) << "twice at " << offset;
      }
    }
  }
}

TEST(QuoteLevels, SequencesCutAtTheEndOfTheText) {
  // Near the end the byte loop takes over; a cut sequence there is
  // malformed, with or without the blocks before it.
  for (const std::string& item : edgeItems())
    for (std::size_t length = 0; length < 200; ++length)
      for (std::size_t cut = 1; cut <= item.size(); ++cut)
        ASSERT_TRUE(sameAtEveryLevel(fill("\xe6\x97\xa5", length) + item.substr(0, cut)))
            << length << " " << cut;
}

TEST(QuoteLevels, RandomTexts) {
  const std::vector<std::string> items = edgeItems();
  std::mt19937 rng(17);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    std::size_t length = rng() % 600;
    // Mostly text the blocks copy, now and then an item or a random byte.
    while (text.size() < length) {
      unsigned kind = rng() % 16;
      if (kind == 0)
        text += items[rng() % items.size()];
      else if (kind == 1)
        text += static_cast<char>(rng());
      else
        text += FILLERS[rng() % std::size(FILLERS)];
    }
    ASSERT_TRUE(sameAtEveryLevel(text, rng() % 64)) << round;
  }
  // Raw random bytes of every value.
  for (int round = 0; round < 1000; ++round) {
    std::string text(rng() % 300, '\0');
    for (char& c : text) c = static_cast<char>(rng());
    ASSERT_TRUE(sameAtEveryLevel(text)) << round;
  }
}

TEST(QuoteLevels, LongTextsOverManyRounds) {
  // The quoter grows its output in rounds of a few kilobytes; texts that
  // escape little and texts that escape much end rounds at every place.
  std::mt19937 rng(23);
  for (const char* filler : FILLERS) {
    std::string text;
    while (text.size() < 200000) {
      text += fill(filler, rng() % 200);
      unsigned burst = rng() % 8 == 0 ? rng() % 300 : 1;
      for (unsigned i = 0; i < burst; ++i) text += "\n\x01'\\\""[rng() % 5];
    }
    ASSERT_TRUE(sameAtEveryLevel(text)) << filler;
  }
}

// The console's JSON escaping of well-formed text at each level.
std::string jsonAt(QuoteLevel level, std::string_view text) {
  EXPECT_TRUE(forceQuoteLevel(level));
  std::string out(console::JSON_ESCAPE_ROOM * text.size(), '\0');
  out.resize(static_cast<std::size_t>(console::jsonEscapeUtf8Into(out.data(), text) - out.data()));
  resetQuoteLevel();
  return out;
}

testing::AssertionResult sameJsonAtEveryLevel(std::string_view text) {
  std::string want = jsonAt(QuoteLevel::SCALAR, text);
  for (QuoteLevel level : vectorLevels()) {
    std::string got = jsonAt(level, text);
    if (got != want)
      return testing::AssertionFailure()
             << quoteLevelName(level) << ": " << testing::PrintToString(got) << " instead of "
             << testing::PrintToString(want);
  }
  return testing::AssertionSuccess();
}

TEST(QuoteLevels, ConsoleJsonOfWellFormedTextAtEveryOffset) {
  // Well-formed forms of the items (malformed bytes as U+FFFD, lone
  // surrogates encoded as such), as the console receives statements.
  for (const std::string& raw : edgeItems()) {
    std::string item = text::utf16ToUtf8(text::utf8ToUtf16(raw));
    for (const char* filler : FILLERS)
      for (std::size_t offset = 0; offset < 140; ++offset) {
        std::string text = fill(filler, offset) + item + fill(filler, 200);
        ASSERT_TRUE(sameJsonAtEveryLevel(text)) << offset;
        text = joined(
            {fill(filler, offset), item, fill(filler, 31), item, item, fill(filler, 160)});
        ASSERT_TRUE(sameJsonAtEveryLevel(text)) << "twice at " << offset;
      }
  }
  std::mt19937 rng(29);
  const std::vector<std::string> items = edgeItems();
  for (int round = 0; round < 2000; ++round) {
    std::string raw;
    std::size_t length = rng() % 800;
    while (raw.size() < length)
      raw += rng() % 8 ? std::string(FILLERS[rng() % std::size(FILLERS)])
                       : items[rng() % items.size()];
    ASSERT_TRUE(sameJsonAtEveryLevel(text::utf16ToUtf8(text::utf8ToUtf16(raw)))) << round;
  }
}

}  // namespace
}  // namespace tav::text
