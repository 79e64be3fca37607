#include <gtest/gtest.h>

#include <string>

#include "services/appcore/app_script.h"

namespace tav::appcore {
namespace {

TEST(StartScript, DecoderThenTheScriptThenTheStartCall) {
  std::string s = buildStartScript("QUJD");
  std::string_view decoder = decoderScript();
  ASSERT_EQ(s.compare(0, decoder.size(), decoder), 0);
  EXPECT_EQ(s.substr(decoder.size()), "; eval(WinBase64.decode('QUJD')); Application.run('win');");
  EXPECT_EQ(buildStartScript("").substr(decoder.size()),
            "; eval(WinBase64.decode('')); Application.run('win');");
}

TEST(StartScript, DecoderDefinesWinBase64InPlainAscii) {
  std::string_view decoder = decoderScript();
  EXPECT_EQ(decoder.rfind("var WinBase64=", 0), 0u);
  for (const char* member : {"_keyStr:", "decode:function(input,unicode)",
                             "_utf8_decode:function(utftext)",
                             "\"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\""})
    EXPECT_NE(decoder.find(member), std::string_view::npos) << member;
  for (char c : decoder) {
    EXPECT_GE(static_cast<unsigned char>(c), 32u);
    EXPECT_LT(static_cast<unsigned char>(c), 127u);
  }
}

}  // namespace
}  // namespace tav::appcore
