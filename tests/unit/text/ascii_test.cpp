#include <gtest/gtest.h>

#include <string>

#include "text/ascii.h"

namespace tav {
namespace {

// Only A-Z and a-z fold: the neighbours of both ranges and letters
// outside ASCII stay as they are.
static_assert(ascii::toLower('A') == 'a' && ascii::toLower('Z') == 'z');
static_assert(ascii::toLower('@') == '@' && ascii::toLower('[') == '[');
static_assert(ascii::toLower(u'A') == u'a' && ascii::toLower(u'`') == u'`');
static_assert(ascii::toLower(u'\u00C9') == u'\u00C9');

TEST(Ascii, CompareIgnoringCase) {
  struct {
    std::u16string a, b;
    bool equal, prefix;  // a equals b; a starts with b
  } cases[] = {
      {u"UTF-8", u"utf-8", true, true},
      {u"HtTpS", u"https", true, true},
      {u"https", u"http", false, true},
      {u"http", u"https", false, false},
      {u"", u"", true, true},
      {u"x", u"", false, true},
      {u"@", u"`", false, false},  // 0x40 and 0x60 differ by the case bit only
      {u"[", u"{", false, false},  // so do 0x5B and 0x7B
      {u"\u00C9t\u00E9", u"\u00E9T\u00C9", false, false},  // not ASCII: no folding
      {u"CREATE table", u"create", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ascii::equalsNoCase(c.a, c.b), c.equal) << c.a.size() << ":" << c.b.size();
    EXPECT_EQ(ascii::startsWithNoCase(c.a, c.b), c.prefix) << c.a.size() << ":" << c.b.size();
    std::string a(c.a.begin(), c.a.end()), b(c.b.begin(), c.b.end());
    if (c.a.find_first_of(u"\u00C9\u00E9") == std::u16string::npos) {
      EXPECT_EQ(ascii::equalsNoCase(a, b), c.equal) << a << " / " << b;
      EXPECT_EQ(ascii::startsWithNoCase(a, b), c.prefix) << a << " / " << b;
    }
  }
}

TEST(Ascii, HexDigits) {
  struct {
    char16_t c;
    int value;
  } cases[] = {{u'0', 0},  {u'9', 9},  {u'a', 10}, {u'f', 15},     {u'A', 10},
               {u'F', 15}, {u'g', -1}, {u'G', -1}, {u'/', -1},     {u':', -1},
               {u'@', -1}, {u'`', -1}, {u' ', -1}, {u'\uFF10', -1}};  // fullwidth zero
  for (const auto& c : cases) {
    EXPECT_EQ(ascii::hexValue(c.c), c.value) << static_cast<int>(c.c);
    EXPECT_EQ(ascii::isHexDigit(c.c), c.value >= 0) << static_cast<int>(c.c);
    if (c.c < 0x80) {
      EXPECT_EQ(ascii::hexValue(static_cast<char>(c.c)), c.value);
    }
  }
  EXPECT_EQ(ascii::hexValue(static_cast<char>(0xB0)), -1);  // a byte above 0x7F, signed char
  for (unsigned v = 0; v < 16; ++v) {
    EXPECT_EQ(ascii::hexValue(ascii::lowerHexDigit(v)), static_cast<int>(v));
    EXPECT_EQ(ascii::hexValue(ascii::upperHexDigit<char16_t>(v)), static_cast<int>(v));
  }
  // Only the low four bits count.
  EXPECT_EQ(ascii::lowerHexDigit<char16_t>(0x2A), u'a');
  EXPECT_EQ(ascii::upperHexDigit(0xFFFFu), 'F');
}

}  // namespace
}  // namespace tav
