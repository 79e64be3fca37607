#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bridge/base64.h"
#include "services/appcore/scramble.h"

namespace tav::appcore {
namespace {

// A key for these tests only: every seventh character of the key alphabet.
std::string testKey() {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string key;
  for (int i = 0; i < 64; ++i) key.push_back(alphabet[(i * 7) % 62]);
  return key;
}

std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

std::string b64(std::string_view s) { return *base64Encode(s.data(), s.size()); }

TEST(Scramble, KnownAnswerForAGivenKey) {
  std::string plain;
  for (int b = 0; b < 256; b += 3) plain.push_back(static_cast<char>(b));
  const char* expected =
      "EBQlFxU8OSEmMDJpFhNYORxxMQMvOipLH1obagd3HDUwdht9BxMmCwA7axM9dhtDMBJBLTM1DEICOwJxOl9AGzIdJyEJ"
      "MDBTPUFiOShbWg8QNit0JSJ5eSkmBh0sVAInURYRVWUOOD9gR2EFW0EJBH5gSG8=";
  EXPECT_EQ(scramble(plain, testKey()), expected);
  EXPECT_EQ(unscramble(expected, testKey()), plain);
}

TEST(Scramble, RoundTripsAnyBytes) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string every;
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
  const Case cases[] = {
      {"empty", ""},
      {"one zero byte", std::string(1, '\0')},
      {"zeros", std::string(1000, '\0')},
      {"bytes above 127", std::string(300, '\xFF') + "\x80\x81\xC3\xA9"},
      {"every byte value", every},
      {"65 bytes: inner text just under 88", randomBytes(65, 1)},
      {"66 bytes: inner text of exactly 88", randomBytes(66, 2)},
      {"67 bytes: inner text just over 88", randomBytes(67, 3)},
      {"several KB", randomBytes(6001, 4)},
  };
  for (const std::string& key : {testKey(), std::string(buildScrambleKey())}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      std::optional<std::string> s = scramble(c.bytes, key);
      ASSERT_TRUE(s);
      EXPECT_EQ(s->size() % 4, 0u);
      EXPECT_EQ(unscramble(*s, key), c.bytes);
      // Scrambled text is plain Base64: ASCII only.
      for (char ch : *s) EXPECT_LT(static_cast<unsigned char>(ch), 128u);
    }
  }
}

TEST(Scramble, EveryLengthUpToThreeStreams) {
  // Lengths around each wrap of the key stream and each padding case.
  for (std::size_t n = 0; n <= 3 * KEY_STREAM_LENGTH; ++n) {
    std::string bytes = randomBytes(n, static_cast<unsigned>(n));
    std::optional<std::string> s = scramble(bytes);
    ASSERT_TRUE(s) << n;
    ASSERT_EQ(unscramble(*s), bytes) << n;
  }
}

TEST(Scramble, KeyStreamIsTheKeysBase64) {
  std::string stream = keyStream(testKey());
  EXPECT_EQ(stream.size(), KEY_STREAM_LENGTH);
  EXPECT_EQ(stream.substr(86), "==");
  EXPECT_EQ(base64Decode(stream), testKey());
}

// Recovers the stream the inner Base64 text was mixed with, from the
// outside: plain and scrambled text only.
std::string recoveredStream(const std::string& plain, const std::string& scrambled) {
  std::string inner = b64(plain);
  std::string mixed = *base64Decode(scrambled);
  EXPECT_EQ(mixed.size(), inner.size());
  std::string stream(inner.size(), '\0');
  for (std::size_t i = 0; i < inner.size(); ++i) stream[i] = static_cast<char>(inner[i] ^ mixed[i]);
  return stream;
}

TEST(Scramble, KeyStreamWrapsAfter88Bytes) {
  std::string plain = randomBytes(400, 9);  // inner text of 536 characters
  for (const std::string& key : {testKey(), std::string(buildScrambleKey())}) {
    std::string stream = recoveredStream(plain, *scramble(plain, key));
    ASSERT_GT(stream.size(), 2 * KEY_STREAM_LENGTH);
    EXPECT_EQ(stream[0], stream[88]);
    for (std::size_t i = KEY_STREAM_LENGTH; i < stream.size(); ++i)
      ASSERT_EQ(stream[i], stream[i - KEY_STREAM_LENGTH]) << i;
    EXPECT_EQ(stream.substr(0, KEY_STREAM_LENGTH), keyStream(key));
  }
}

TEST(Scramble, BuildKeyIsUsedByDefault) {
  std::string plain =
      "var Application = {run: function (mode) { this.mode = mode; }};\n"
      "// long enough for a whole key stream";
  EXPECT_EQ(scramble(plain), scramble(plain, buildScrambleKey()));
  // The stream recovered from the default scrambling decodes to the key.
  std::string stream = recoveredStream(plain, *scramble(plain));
  ASSERT_GE(stream.size(), KEY_STREAM_LENGTH);
  std::optional<std::string> key = base64Decode(stream.substr(0, KEY_STREAM_LENGTH));
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, buildScrambleKey());
}

TEST(Scramble, TextsThatDoNotUnscramble) {
  // Outer text not a multiple of 4.
  EXPECT_FALSE(unscramble("abcde"));
  EXPECT_FALSE(unscramble("QQ="));
  // Outer text decodes, but the inner text it gives is 5 bytes long.
  std::string mixedFive = *keyedMix("QUJDR", buildScrambleKey());
  EXPECT_FALSE(unscramble(b64(mixedFive)));
  // Nothing in, nothing out.
  EXPECT_FALSE(unscramble(std::string_view()));
  EXPECT_FALSE(scramble(std::string_view()));
  EXPECT_FALSE(keyedMix(std::string_view(), testKey()));
  // An empty text is an empty script.
  EXPECT_EQ(unscramble(""), "");
  EXPECT_EQ(scramble(""), "");
}

TEST(Scramble, MixingIsItsOwnInverseAndKeepsZeros) {
  std::string bytes = std::string(10, '\0') + randomBytes(190, 5);
  std::string once = *keyedMix(bytes, testKey());
  EXPECT_EQ(once.size(), bytes.size());
  EXPECT_NE(once, bytes);
  // A zero byte mixes to the stream byte itself.
  EXPECT_EQ(once.substr(0, 10), keyStream(testKey()).substr(0, 10));
  EXPECT_EQ(keyedMix(once, testKey()), bytes);
}

}  // namespace
}  // namespace tav::appcore
