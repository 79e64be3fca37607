#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bridge/host.h"
#include "bridge/results.h"
#include "text/utf.h"

namespace tav {
namespace {

std::vector<std::u16string> g_posted;
std::vector<std::u16string> g_ran;
void recordPost(std::u16string s) { g_posted.push_back(std::move(s)); }
void recordRun(std::u16string_view s) { g_ran.emplace_back(s); }
const HostInterface RECORDER = {recordPost, recordRun, nullptr, nullptr, nullptr, nullptr};
std::vector<std::string> g_posted8;
void recordPostUtf8(std::string s) { g_posted8.push_back(std::move(s)); }
const HostInterface UTF8_RECORDER = {recordPost, recordRun, nullptr,       nullptr,
                                     nullptr,    nullptr,   recordPostUtf8};

class ResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_posted.clear();
    g_ran.clear();
    g_posted8.clear();
    setHost(&RECORDER);
  }
  void TearDown() override { setHost(nullptr); }
};

TEST(CallbackStatusTest, Expressions) {
  // A status without a name of its own, such as 12 or the largest 32-bit value, is reported as
  // ERROR, just like 9.
  struct {
    std::uint32_t status;
    const char16_t* want;
  } cases[] = {
      {0, u"tavrine.callbackStatus.NO_RESULT"},       {1, u"tavrine.callbackStatus.OK"},
      {6, u"tavrine.callbackStatus.IO_EXCEPTION"},    {8, u"tavrine.callbackStatus.JSON_EXCEPTION"},
      {9, u"tavrine.callbackStatus.ERROR"},           {12, u"tavrine.callbackStatus.ERROR"},
      {0xFFFFFFFFu, u"tavrine.callbackStatus.ERROR"},
  };
  for (auto& c : cases) EXPECT_EQ(callbackStatusExpression(c.status), c.want) << c.status;
}

TEST_F(ResultsTest, StatementForms) {
  // The message is a script expression and goes in unchanged, so a text message must bring its own
  // quotes, as the last call shows.
  sendSuccess(u"Device1", false, u"{platform:'x'}");
  sendError(u"Storage4", 9, u"{code:SQLError.SYNTAX_ERR,message:\"Syntax error\"}");
  sendSuccess(u"Accel2", true, u"{x:0.000000}");
  sendError(u"F1", 6, u"'Error reading app.js'");
  // Stops the test here if a statement is missing, since the indexing below would run past the
  // end.
  ASSERT_EQ(g_posted.size(), 4u);
  EXPECT_EQ(g_posted[0],
            u"window.tavrine.callbackSuccess('Device1',{status:tavrine.callbackStatus.OK,"
            u"keepCallback:false,message:{platform:'x'}});");
  EXPECT_EQ(g_posted[1],
            u"window.tavrine.callbackError('Storage4',{status:tavrine.callbackStatus.ERROR,"
            u"keepCallback:false,message:{code:SQLError.SYNTAX_ERR,message:\"Syntax error\"}});");
  EXPECT_EQ(g_posted[2],
            u"window.tavrine.callbackSuccess('Accel2',{status:tavrine.callbackStatus.OK,"
            u"keepCallback:true,message:{x:0.000000}});");
  EXPECT_EQ(g_posted[3],
            u"window.tavrine.callbackError('F1',{status:tavrine.callbackStatus.IO_EXCEPTION,"
            u"keepCallback:false,message:'Error reading app.js'});");
  EXPECT_TRUE(g_ran.empty());
}

TEST_F(ResultsTest, NoResultAndBegunStatements) {
  sendSuccess(u"File3", false, u"null", CALLBACK_NO_RESULT);
  // A host without the UTF-8 way gets the begun statement converted.
  std::string begun = beginSuccessStatement(u"File\u00e94", false, 6);
  begun.append("'ab").append("cd\xe6\x97\xa5'");
  sendBegunStatement(std::move(begun));
  ASSERT_EQ(g_posted.size(), 2u);
  EXPECT_EQ(g_posted[0],
            u"window.tavrine.callbackSuccess('File3',{status:tavrine.callbackStatus.NO_RESULT,"
            u"keepCallback:false,message:null});");
  EXPECT_EQ(g_posted[1], buildSuccessStatement(u"File\u00e94", false, u"'abcd\u65e5'"));
  // One with it gets the bytes as they were written.
  setHost(&UTF8_RECORDER);
  begun = beginSuccessStatement(u"File\u00e95", true, 0);
  begun.append("'\xe6\x97\xa5'");
  sendBegunStatement(std::move(begun));
  ASSERT_EQ(g_posted8.size(), 1u);
  EXPECT_EQ(g_posted8[0],
            text::utf16ToUtf8(buildSuccessStatement(u"File\u00e95", true, u"'\u65e5'")));
  EXPECT_EQ(g_posted.size(), 2u);
}

// The statement with the callbackId put in as it is, as the forms read.
std::u16string plainForm(std::u16string_view function, std::u16string_view id,
                         std::u16string_view status, std::u16string_view keep,
                         std::u16string_view message) {
  return u"window.tavrine." + std::u16string(function) + u"('" + std::u16string(id) +
         u"',{status:tavrine.callbackStatus." + std::u16string(status) + u",keepCallback:" +
         std::u16string(keep) + u",message:" + std::u16string(message) + u"});";
}

TEST_F(ResultsTest, CallbackIdsAreQuoted) {
  // Ordinary ids keep the statement byte for byte; an id with a character
  // that would end or break the literal has it escaped instead.
  struct {
    std::u16string id;
    std::u16string written;
  } cases[] = {
      {u"Device1", u"Device1"},
      {u"File12", u"File12"},
      {u"Storage4", u"Storage4"},
      {u"", u""},
      {u"cb-1_2.3:x/y", u"cb-1_2.3:x/y"},
      {u"with space", u"with space"},
      {u"say \"hi\"", u"say \"hi\""},
      {u"caf\u00e9 \u65e5 \U0001F600", u"caf\u00e9 \u65e5 \U0001F600"},
      {u"it's", u"it\\'s"},
      {u"a\\b", u"a\\\\b"},
      {u"two\nlines\r", u"two\\nlines\\r"},
      {u"tab\t", u"tab\\u0009"},
      {u"sep\u2028par\u2029", u"sep\\u2028par\\u2029"},
      {u"');evil();('", u"\\');evil();(\\'"},
      {u"end\\", u"end\\\\"},
  };
  for (auto& c : cases) {
    g_posted.clear();
    sendSuccess(c.id, false, u"1");
    sendSuccess(c.id, true, u"{x:1}");
    sendError(c.id, 9, u"'no'");
    ASSERT_EQ(g_posted.size(), 3u);
    EXPECT_EQ(g_posted[0], plainForm(u"callbackSuccess", c.written, u"OK", u"false", u"1"));
    EXPECT_EQ(g_posted[1], plainForm(u"callbackSuccess", c.written, u"OK", u"true", u"{x:1}"));
    EXPECT_EQ(g_posted[2], plainForm(u"callbackError", c.written, u"ERROR", u"false", u"'no'"));
    // The statements readAsText and readAsDataURL write in UTF-8 too.
    std::string begun = beginSuccessStatement(c.id, false, 0);
    begun.append("'t'});");
    EXPECT_EQ(text::utf8ToUtf16(begun),
              plainForm(u"callbackSuccess", c.written, u"OK", u"false", u"'t'"));
  }
}

TEST_F(ResultsTest, LongMessageArrivesWhole) {
  std::u16string message = u"'" + std::u16string(5000, u'a') + u"'";
  sendSuccess(u"R", false, message);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_NE(g_posted[0].find(message), std::u16string::npos);
  // The ending shows that the closing quote, object and call were not cut off behind 5000
  // characters.
  EXPECT_TRUE(g_posted[0].ends_with(u"'});"));
}

TEST_F(ResultsTest, PostAndRunGoToTheirOwnPaths) {
  postScript(u"a();");
  runScript(u"b();");
  postScript(u"c();");
  // Posted scripts keep their order, and the one run in between does not show up among them.
  EXPECT_EQ(g_posted, (std::vector<std::u16string>{u"a();", u"c();"}));
  EXPECT_EQ(g_ran, (std::vector<std::u16string>{u"b();"}));
}

TEST(DecimalText, SignedIntegers) {
  EXPECT_EQ(decimalText(0), u"0");
  EXPECT_EQ(decimalText(-98), u"-98");
  EXPECT_EQ(decimalText(1734567890123LL), u"1734567890123");
  // Written as a subtraction because 9223372036854775808 does not fit in a long long, and the
  // minus sign is applied only after the literal is read.
  EXPECT_EQ(decimalText(-9223372036854775807LL - 1), u"-9223372036854775808");
  std::u16string out = u"{x:";
  appendDecimal(out, 42);
  // Appending leaves the text already in the string alone.
  EXPECT_EQ(out, u"{x:42");
}

TEST(QuoteScriptText, Rules) {
  struct {
    std::u16string text;
    char16_t quote;
    std::u16string want;
  } cases[] = {
      {u"it's", u'\'', u"it\\'s"},
      {u"say \"hi\"", u'\'', u"say \"hi\""},
      {u"say \"hi\"", u'"', u"say \\\"hi\\\""},
      {u"it's", u'"', u"it's"},
      {u"a\\b", u'\'', u"a\\\\b"},
      {u"line\nbreak\r", u'\'', u"line\\nbreak\\r"},
      {u"tab\there", u'\'', u"tab\\u0009here"},
      {std::u16string(u"nul\0x", 5), u'\'', u"nul\\u0000x"},
      {u"\x1f", u'\'', u"\\u001f"},
      {u"sep\u2028par\u2029", u'\'', u"sep\\u2028par\\u2029"},
      {u"caf\u00e9 \U0001F600", u'\'', u"caf\u00e9 \U0001F600"},
      {u"", u'\'', u""},
  };
  for (auto& c : cases) EXPECT_EQ(quoteScriptText(c.text, c.quote), c.want);
}

// The vector scan must agree with the plain rule at every position and
// every length, so compare against a one-character-at-a-time reference.
std::u16string referenceQuote(std::u16string_view text, char16_t quote) {
  static const char16_t hex[] = u"0123456789abcdef";
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'\\' || c == quote) {
      out += u'\\';
      out += c;
    } else if (c == u'\r') {
      out += u"\\r";
    } else if (c == u'\n') {
      out += u"\\n";
    } else if (c < 0x20 || c == 0x2028 || c == 0x2029) {
      out += u"\\u";
      // Takes four bits at a time from the top, so 0x2028 gives 2, 0, 2, 8 and small values keep
      // their leading zeros.
      for (int shift = 12; shift >= 0; shift -= 4) out += hex[(c >> shift) & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

TEST(QuoteScriptText, AgreesWithReferenceOnRandomTexts) {
  // Holds the special characters together with their neighbours: 0x1f and 0x20, 0x2027 and 0x202a.
  // 0xffe0 is negative as a signed 16-bit number, so a signed comparison with 0x20 would wrongly
  // escape it. 0xd83d is half a surrogate pair and must pass through alone.
  const char16_t alphabet[] = {u'a', u' ',   u'\'',  u'"',   u'\\',  u'\n',  u'\r',  0x01,  0x1f,
                               0x20, 0x2027, 0x2028, 0x2029, 0x202a, 0xffe0, 0x00e9, 0xd83d};
  // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::mt19937 rng(3);
  for (int round = 0; round < 3000; ++round) {
    // Lengths run from 0 to 39, which covers empty texts, whole vector steps and leftovers of
    // different sizes.
    std::u16string text(rng() % 40, u'a');
    for (char16_t& c : text) c = alphabet[rng() % (sizeof alphabet / sizeof alphabet[0])];
    for (char16_t quote : {u'\'', u'"'})
      ASSERT_EQ(quoteScriptText(text, quote), referenceQuote(text, quote));
  }
}

}  // namespace
}  // namespace tav
