#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "services/appcore/device_hash.h"
#include "services/appcore/sha256.h"
#include "text/utf.h"

namespace tav::appcore {
namespace {

// Writes each byte as two lower-case digits, high half first: 0xe3 gives "e3".
std::string hex(const Sha256Digest& d) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : d) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

TEST(Sha256, KnownDigests) {
  struct Case {
    std::string data;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(sha256(c.data)), c.digest) << c.data.size();
}

// The keys are shorter than, longer than and exactly as long as SHA-256's 64-byte block, since
// HMAC treats a key over that length differently.
TEST(Sha256, KnownHmacs) {
  struct Case {
    std::string key, message;
    const char* mac;
  };
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      // A key longer than the block is hashed first.
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      // A key of exactly one block is used as it is.
      {std::string(64, 'k'), "m",
       "3b7a8d453e76edb519238a515105a57508d0f169f480ebeee120a9e7803289fa"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(hmacSha256(c.key, c.message)), c.mac) << c.message;
}

const std::regex BRACED_GUID(
    "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");

TEST(DeviceHash, DerivedGuidIsStableAndHidesTheIdentity) {
  const std::string identity = "0123456789abcdef0123456789abcdef";
  std::u16string guid = guidFromMachineIdentity(identity);
  EXPECT_EQ(guid, u"{78EB6C77-267C-4A19-846A-15CA62A66FEE}");
  EXPECT_EQ(guidFromMachineIdentity(identity), guid);
  EXPECT_NE(guidFromMachineIdentity("0123456789abcdef0123456789abcdee"), guid);
  std::string text = text::utf16ToUtf8(guid);
  EXPECT_TRUE(std::regex_match(text, BRACED_GUID)) << text;
  // Version 4 and the RFC 4122 variant, like a random GUID.
  EXPECT_EQ(text[15], '4');
  EXPECT_NE(std::string("89AB").find(text[20]), std::string::npos);
}

TEST(DeviceHash, ThisMachineHasOne) {
  std::optional<std::u16string> first = deviceHash();
  ASSERT_TRUE(first) << "no hardware profile and no machine identity";
  std::string text = text::utf16ToUtf8(*first);
  // Windows' own profile GUIDs are upper case too; accept either case there.
  EXPECT_TRUE(std::regex_match(
      text, std::regex("^\\{[0-9A-Fa-f]{8}-([0-9A-Fa-f]{4}-){3}[0-9A-Fa-f]{12}\\}$")))
      << text;
  EXPECT_EQ(deviceHash(), first);
}

}  // namespace
}  // namespace tav::appcore
