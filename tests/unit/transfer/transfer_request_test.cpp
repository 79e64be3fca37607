// The portable half of an upload's request: the server URL's parts and
// port rules, the multipart head and tail, the header lines, and the
// answers' texts.
#include <gtest/gtest.h>

#include <string>

#include "bridge/json_reader.h"
#include "platform/utf.h"
#include "services/file/transfer_multipart.h"
#include "services/file/transfer_report.h"
#include "services/file/transfer_url.h"

namespace tav::file {
namespace {

// Narrows a UTF-16 text so that SCOPED_TRACE can name the failing case.
std::string utf8(std::u16string_view s) { return platform::utf16ToUtf8(s); }

TEST(ServerUrlTest, PartsAndPorts) {
  struct Case {
    const char16_t* url;
    bool secure;
    const char16_t* host;
    int port;
    const char16_t* user;
    const char16_t* password;
    const char16_t* object;
  } cases[] = {
      {u"http://example.com/api/put?x=1", false, u"example.com", 80, u"", u"", u"/api/put?x=1"},
      {u"https://example.com/a", true, u"example.com", 443, u"", u"", u"/a"},
      {u"HTTPS://example.com/a", true, u"example.com", 443, u"", u"", u"/a"},
      {u"http://example.com:10080/up", false, u"example.com", 10080, u"", u"", u"/up"},
      {u"https://example.com:8443", true, u"example.com", 8443, u"", u"", u""},
      {u"http://example.com", false, u"example.com", 80, u"", u"", u""},
      {u"http://example.com:/x", false, u"example.com", 80, u"", u"", u"/x"},
      {u"http://example.com:65535/", false, u"example.com", 65535, u"", u"", u"/"},
      {u"http://example.com:1/", false, u"example.com", 1, u"", u"", u"/"},
      {u"ftp://example.com/x", false, u"example.com", 80, u"", u"", u"/x"},
      {u"http://ann:pw@example.com:81/p", false, u"example.com", 81, u"ann", u"pw", u"/p"},
      {u"http://ann@example.com/p", false, u"example.com", 80, u"ann", u"", u"/p"},
      {u"http://a@b:c@example.com/", false, u"example.com", 80, u"a@b", u"c", u"/"},
      {u"http://[::1]:8080/v6", false, u"::1", 8080, u"", u"", u"/v6"},
      {u"https://[fe80::1]/v6", true, u"fe80::1", 443, u"", u"", u"/v6"},
      {u"http://example.com?q=1", false, u"example.com", 80, u"", u"", u""},
      {u"http://example.com/a/b?c=d/e#f", false, u"example.com", 80, u"", u"", u"/a/b?c=d/e#f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.url));
    std::optional<platform::HttpPostTarget> t = splitServerUrl(c.url);
    // Fatal, because the checks below dereference the optional.
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->secure, c.secure);
    EXPECT_EQ(t->host, c.host);
    EXPECT_EQ(t->port, c.port);
    EXPECT_EQ(t->user, c.user);
    EXPECT_EQ(t->password, c.password);
    EXPECT_EQ(t->objectName, c.object);
  }
}

// A refusal is an empty optional. The rows cover a missing scheme or host, a port outside 1 to
// 65535 or with anything but digits in it, and brackets that do not close or are followed by
// something other than a port.
TEST(ServerUrlTest, UrlsThatCannotBeAddressed) {
  // Both long texts are one character over their limit: 256 against 255 for the host, 128 against
  // 127 for the user.
  std::u16string longHost = u"http://" + std::u16string(256, u'h') + u"/";
  std::u16string longUser = u"http://" + std::u16string(128, u'u') + u"@h/";
  const std::u16string cases[] = {
      u"",
      u"example.com/x",
      u"://example.com/",
      u"http:/example.com/",
      u"http:///x",
      u"http://:80/",
      u"http://user@/",
      u"http://h:0/",
      u"http://h:65536/",
      u"http://h:99999/",
      u"http://h:8o/",
      u"http://h:-1/",
      u"http://h: 80/",
      u"http://h:123456/",
      u"http://[::1/",
      u"http://[::1]x/",
      longHost,
      longUser,
  };
  for (const std::u16string& url : cases) {
    SCOPED_TRACE(utf8(url));
    EXPECT_FALSE(splitServerUrl(url).has_value());
  }
  // The longest parts that still fit.
  EXPECT_TRUE(splitServerUrl(u"http://" + std::u16string(255, u'h') + u"/").has_value());
  // User and password are both at 127 here, so the limit holds for each of them and not for the
  // two together.
  EXPECT_TRUE(splitServerUrl(u"http://" + std::u16string(127, u'u') + u":" +
                             std::u16string(127, u'p') + u"@h/")
                  .has_value());
}

TEST(MultipartTest, WorkedExampleOfTheDefaults) {
  std::optional<std::string> head = multipartHead(DEFAULT_FILE_KEY, DEFAULT_FILE_NAME,
                                                  DEFAULT_MEDIA_TYPE);
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(*head,
            "----------------------------tavrine\r\n"
            "Content-Disposition: form-data; name=\"uploaded_name\"; filename=\"uploaded_file\"\r\n"
            "Content-Type: application/octet-stream\r\n"
            "\r\n");
  EXPECT_EQ(head->size(), 37u + 80u + 40u + 2u);
  EXPECT_EQ(MULTIPART_TAIL, "\r\n----------------------------tavrine--\r\n");
  // CRLF, two dashes, the 33 characters of the boundary, two dashes and CRLF: 2 + 2 + 33 + 2 + 2 =
  // 41.
  EXPECT_EQ(MULTIPART_TAIL.size(), 41u);
  // Head, file and tail together: 159 + 5 + 41 = 205. An empty file still costs the 200 bytes
  // around it.
  EXPECT_EQ(multipartLength(head->size(), 5), 205u);
  EXPECT_EQ(multipartLength(head->size(), 0), 200u);
  // A file larger than 4294967295 bytes: the length must not be cut to 32 bits on its way into the
  // header.
  EXPECT_EQ(multipartLength(head->size(), 5000000000ull), 5000000200ull);
  EXPECT_EQ(MULTIPART_BOUNDARY.size(), 33u);
  // The header gives the boundary bare; the delimiter lines in head and tail put two more dashes
  // before it.
  EXPECT_EQ(contentTypeHeader(),
            u"Content-Type: multipart/form-data; boundary=--------------------------tavrine");
  EXPECT_EQ(contentLengthHeader(205), u"Content-Length: 205");
  EXPECT_EQ(contentLengthHeader(5000000200ull), u"Content-Length: 5000000200");
}

// Spaces, semicolons and equals signs pass through unescaped, since the quotes around name and
// filename hold them. Letters outside ASCII become plain UTF-8 bytes: U+00FC turns into C3 BC and
// U+6771 into E6 9D B1, without percent encoding.
TEST(MultipartTest, TextsGoInAsTheyAreInUtf8) {
  std::optional<std::string> head = multipartHead(u"f\u00fcr", u"a b;c=d \u6771.txt",
                                                  u"text/plain; charset=utf-8");
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(*head,
            "----------------------------tavrine\r\n"
            "Content-Disposition: form-data; name=\"f\xc3\xbcr\"; filename=\"a b;c=d "
            "\xe6\x9d\xb1.txt\"\r\n"
            "Content-Type: text/plain; charset=utf-8\r\n\r\n");
  // Empty texts are sent as empty.
  EXPECT_EQ(*multipartHead(u"", u"", u""),
            "----------------------------tavrine\r\n"
            "Content-Disposition: form-data; name=\"\"; filename=\"\"\r\n"
            "Content-Type: \r\n\r\n");
}

TEST(MultipartTest, TextsThatWouldLeaveTheirQuotesOrLinesAreRefused) {
  // The last entry needs its explicit length, or the string would end at the NUL and hold just the
  // harmless a.
  const std::u16string bad[] = {u"a\"b", u"a\rb", u"a\nb", u"\r\n", std::u16string(u"a\0b", 3)};
  // Each bad text takes the place of key, file name and media type in turn, beside two good ones,
  // so a check missing for one of the three shows up.
  for (const std::u16string& text : bad) {
    SCOPED_TRACE(utf8(text));
    EXPECT_FALSE(multipartHead(text, u"n", u"t").has_value());
    EXPECT_FALSE(multipartHead(u"k", text, u"t").has_value());
    EXPECT_FALSE(multipartHead(u"k", u"n", text).has_value());
  }
  // Other punctuation stays legal.
  EXPECT_TRUE(multipartHead(u"k';\\<>", u"n'\\;=\t", u"t/x+y").has_value());
}

// Wraps the object in an array, because the parser takes an argument list, and hands the first
// argument's members to paramHeaders. A text that does not parse is recorded as a test failure
// here, so it cannot pass for a refusal in the tests that expect no value.
std::optional<std::vector<std::u16string>> headersOf(std::u16string_view paramsJson) {
  std::u16string text = u"[";
  text += paramsJson;
  text += u"]";
  JsonList list;
  EXPECT_TRUE(jsonParseArgs(text, list, {JSON_OBJECT, JSON_END}));
  if (!list.head) return std::nullopt;
  return paramHeaders(list.head->child);
}

TEST(ParamHeadersTest, OneLinePerMemberInOrder) {
  auto lines = headersOf(
      uR"({"a":"b","n":5,"z":null,"o":{"x":1},"l":[1],"t":true,"r":1.5,"q":"say \"hi\"","k\u0065y":"v\u00e4l","e":""})");
  ASSERT_TRUE(lines.has_value());
  std::vector<std::u16string> want = {
      u"a:\"b\"", u"n:\"\"", u"z:\"null\"",       u"o:\"\"",           u"l:\"\"",
      u"t:\"\"",  u"r:\"\"", u"q:\"say \"hi\"\"", u"key:\"v\u00e4l\"", u"e:\"\"",
  };
  EXPECT_EQ(*lines, want);
  auto none = headersOf(u"{}");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  // No members at all is an empty list of lines, not a refusal.
  EXPECT_TRUE(paramHeaders(nullptr)->empty());
}

TEST(ParamHeadersTest, LineBreaksAndEmptyNamesAreRefused) {
  // The escapes are decoded before the check, so a \n in the JSON counts as a real line break, in
  // a name as well as in a value. In the last row one bad member refuses the whole set, although
  // the first is good.
  const char16_t* bad[] = {
      uR"({"a":"b\nX-Injected: 1"})",
      uR"({"a":"b\r\nX: 1"})",
      uR"({"a":"b\r"})",
      uR"({"a\nb":"c"})",
      uR"({"a\rb":"c"})",
      uR"({"":"c"})",
      uR"({"a":"b\u0000c"})",
      uR"({"ok":"1","a":"\n"})",
  };
  for (const char16_t* params : bad) {
    SCOPED_TRACE(utf8(params));
    EXPECT_FALSE(headersOf(params).has_value());
  }
  // A colon or quote in a name is not a line break: it stays in its line.
  auto lines = headersOf(uR"({"a:b":"c\"d"})");
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(lines->front(), u"a:b:\"c\"d\"");
}

// The answers are script object literals with single-quoted texts, so an apostrophe, a backslash
// or a line break in a text must be escaped to stay inside its quotes.
TEST(TransferReportTest, ErrorObjectAndUploadReport) {
  EXPECT_EQ(transferErrorMessage(3, u"http://h/a", u"file:///C:/x", 404),
            u"{code:3,source:'http://h/a',target:'file:///C:/x',http_status:404}");
  // The target is a, one backslash, b, a line break and c; it comes out with the backslash doubled
  // and the break written as \n.
  EXPECT_EQ(transferErrorMessage(1, u"it's", u"a\\b\nc", 0),
            u"{code:1,source:'it\\'s',target:'a\\\\b\\nc',http_status:0}");
  EXPECT_EQ(uploadReport(u"ok", 5), u"{responseCode:200,response:'ok',bytesSent:5}");
  EXPECT_EQ(uploadReport(u"", 0), u"{responseCode:200,response:'',bytesSent:0}");
  // The byte count also has to survive beyond 32 bits.
  EXPECT_EQ(uploadReport(u"it's", 5000000000ull),
            u"{responseCode:200,response:'it\\'s',bytesSent:5000000000}");
}

}  // namespace
}  // namespace tav::file
