/*
 * Checks the text that buildStartScript makes around a Base64 payload, without running it.
 * decoderOf splits off the part before the first eval, so that the fixed decoder and the payload's
 * tail can be checked apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/appcore/app_script.h"

namespace tav::appcore {
namespace {

// The start script with its decoder cut off at the first "; eval(".
std::string decoderOf(const std::string& start) { return start.substr(0, start.find("; eval(")); }

TEST(StartScript, DecoderThenTheScriptThenTheStartCall) {
  std::string s = buildStartScript("QUJD");
  std::string decoder = decoderOf(s);
  // If the marker were missing, decoderOf would return the whole script; a shorter result proves
  // that the split happened.
  ASSERT_LT(decoder.size(), s.size());
  EXPECT_EQ(s.substr(decoder.size()), "; eval(WinBase64.decode('QUJD')); Application.run('win');");
  std::string empty = buildStartScript("");
  EXPECT_EQ(decoderOf(empty), decoder);
  EXPECT_EQ(empty.substr(decoder.size()), "; eval(WinBase64.decode('')); Application.run('win');");
}

TEST(StartScript, DecoderDefinesWinBase64InPlainAscii) {
  std::string decoder = decoderOf(buildStartScript("QUJD"));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(decoder.rfind("var WinBase64=", 0), 0u);
  for (const char* member :
       {"_keyStr:", "decode:function(input,unicode)", "_utf8_decode:function(utftext)",
        "\"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\""})
    EXPECT_NE(decoder.find(member), std::string::npos) << member;
  for (char c : decoder) {
    EXPECT_GE(static_cast<unsigned char>(c), 32u);
    EXPECT_LT(static_cast<unsigned char>(c), 127u);
  }
}

}  // namespace
}  // namespace tav::appcore
