/*
 * Checks the reader of callback statements by text alone, with no script engine. success() wraps a
 * message in the fixed call, the table pairs messages with the JSON they must give or with a
 * refusal, and further tests vary the call around the message and the nesting depth. A refusal is
 * a false return, after which the parsed answer is not looked at.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/webext/answer_statement.h"

namespace tav::wire {
namespace {

std::string success(std::string_view message) {
  return "window.tavrine.callbackSuccess('Id1',{status:tavrine.callbackStatus.OK,"
         "keepCallback:false,message:" +
         std::string(message) + "});";
}

// A null json expects a refusal, while the string "null" expects the message null to be taken.
struct Case {
  const char* message;
  const char* json;  // null: not taken
};

// What each message becomes; the page-level equivalence of both forms is
// checked in the real page (tests/e2e).
const Case CASES[] = {
    {"null", "null"},
    {"true", "true"},
    {"-0", "-0"},
    {"1e300", "1e300"},
    {"12345678901234567890", "12345678901234567890"},
    {"{id:'x',data:[{\"a\":1,\"b\":null,\"c\":\"q\\\"t\"}]}",
     "{\"id\":\"x\",\"data\":[{\"a\":1,\"b\":null,\"c\":\"q\\\"t\"}]}"},
    {"'it\\'s \"so\"'", "\"it's \\\"so\\\"\""},
    {"'tab\there'", "\"tab\\u0009here\""},
    {"'\\u2028\\ud800'", "\"\\u2028\\ud800\""},
    {"'lone \xed\xa0\x80'", "\"lone \\ud800\""},
    {"'\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80'", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
    {"[]", "[]"},
    {"{}", "{}"},
    {"{ a : [ 1 , 2 ] }", "{ \"a\" : [ 1 , 2 ] }"},
    {"{$x_1:1}", "{\"$x_1\":1}"},
    // Left to the engine.
    {"FileError.NOT_FOUND_ERR", nullptr},
    {"{__proto__:1}", nullptr},
    {"{'__proto__':1}", nullptr},
    {"{\"__proto__\":1}", nullptr},
    {"{'\\u005f_proto__':1}", nullptr},
    {"{1:2}", nullptr},
    {"NaN", nullptr},
    {"Infinity", nullptr},
    {"-Infinity", nullptr},
    {"010", nullptr},
    {"0x10", nullptr},
    {".5", nullptr},
    {"1.", nullptr},
    {"1n", nullptr},
    {"[1,]", nullptr},
    {"[,1]", nullptr},
    {"'\\x41'", nullptr},
    {"'\\0'", nullptr},
    {"'\\u{41}'", nullptr},
    {"'a\nb'", nullptr},
    {"'bad \xff'", nullptr},
    {"'overlong \xc0\x80'", nullptr},
    {"'open", nullptr},
    {"1+1", nullptr},
    {"{a:1}}", nullptr},
    {"{a:1})+({b:2}", nullptr},
    {"", nullptr},
};

TEST(AnswerStatement, MessagesBecomeJsonOnlyWhenTheValueIsTheSame) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.message);
    ParsedAnswer a;
    bool taken = readAnswerStatement(success(c.message), a);
    // Stops at the first wrong verdict, since c.json is null for a refused case and could not be
    // joined into the expected text below.
    ASSERT_EQ(taken, c.json != nullptr);
    if (!taken) continue;
    // The id and the message travel as one array: the message true gives ["Id1",true].
    EXPECT_EQ(a.json, std::string("[\"Id1\",") + c.json + "]");
    EXPECT_FALSE(a.error);
    EXPECT_EQ(a.statusName, "OK");
    EXPECT_FALSE(a.keepCallback);
  }
}

TEST(AnswerStatement, TheFormAroundTheMessageIsReadExactly) {
  ParsedAnswer a;
  ASSERT_TRUE(readAnswerStatement(
      "window.tavrine.callbackError('S\\'4\"',{status:tavrine.callbackStatus.ERROR,"
      "keepCallback:true,message:'m'});",
      a));
  EXPECT_TRUE(a.error);
  EXPECT_TRUE(a.keepCallback);
  EXPECT_EQ(a.statusName, "ERROR");
  // The id is unescaped from its single-quoted form and escaped again for JSON: S\'4" becomes
  // S'4\".
  EXPECT_EQ(a.json, "[\"S'4\\\"\",\"m\"]");
  // Near misses of the form: trailing code, no closing semicolon, a double-quoted id, a numeric
  // status, a keepCallback that is no boolean, an unknown callback name, and a different statement
  // altogether.
  for (const char* other : {
           "window.tavrine.callbackSuccess('a',{status:tavrine.callbackStatus.OK,"
           "keepCallback:false,message:1});x();",
           "window.tavrine.callbackSuccess('a',{status:tavrine.callbackStatus.OK,"
           "keepCallback:false,message:1})",
           "window.tavrine.callbackSuccess(\"a\",{status:tavrine.callbackStatus.OK,"
           "keepCallback:false,message:1});",
           "window.tavrine.callbackSuccess('a',{status:1,keepCallback:false,message:1});",
           "window.tavrine.callbackSuccess('a',{status:tavrine.callbackStatus.OK,"
           "keepCallback:maybe,message:1});",
           "window.tavrine.callbackFoo('a',{status:tavrine.callbackStatus.OK,"
           "keepCallback:false,message:1});",
           "tavrine.require('tavrine/channel').onNativeReady.fire();",
       }) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(readAnswerStatement(other, a));
  }
}

TEST(AnswerStatement, DeepNestingIsLeftToTheEngine) {
  // 600 open brackets must be refused and 100 taken, so the reader's nesting limit can move
  // between those without touching this test. The brackets balance, which leaves depth as the
  // reason for the refusal.
  std::string deep(600, '[');
  deep += std::string(600, ']');
  ParsedAnswer a;
  EXPECT_FALSE(readAnswerStatement(success(deep), a));
  std::string shallow(100, '[');
  shallow += std::string(100, ']');
  EXPECT_TRUE(readAnswerStatement(success(shallow), a));
}

}  // namespace
}  // namespace tav::wire
