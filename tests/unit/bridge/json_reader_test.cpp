#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "bridge/json_reader.h"

namespace tav {
namespace {

// Gives only the verdict; the parsed values go away with the local list.
bool parses(std::u16string_view text, std::initializer_list<std::uint32_t> types) {
  JsonList list;
  return jsonParseArgs(text, list, types);
}

// Numbers keep their text as written: an integer beyond 64 bits wraps in
// its value, and a reader that needs the number itself reads the digits.
TEST(JsonReader, NumbersKeepTheirText) {
  std::u16string text = u"[18446744073709551617,-5,.5,\"s\",-0.0]";
  JsonList list;
  ASSERT_TRUE(jsonParseArgs(text, list, {JSON_INTEGER, JSON_INTEGER, JSON_REAL, JSON_END}));
  const char16_t* const want[] = {u"18446744073709551617", u"-5", u".5", nullptr, u"-0.0"};
  const JsonValue* e = list.head;
  for (const char16_t* w : want) {
    ASSERT_NE(e, nullptr);
    if (w) {
      EXPECT_EQ(std::u16string_view(e->text, e->length), w);
      EXPECT_EQ(jsonUnescape(*e), u"");  // still no text for a number
    }
    e = e->next;
  }
  EXPECT_EQ(list.head->integer, 1);
}

TEST(JsonReader, WorkedExample) {
  std::u16string text = uR"(["a\u00e9b",[],{"create":true},null,2147483648,-1.5])";
  JsonList list;
  // Each entry is a set of type bits for the element at that position, so JSON_STRING | JSON_NULL
  // lets either through.
  ASSERT_TRUE(jsonParseArgs(text, list,
                            {JSON_STRING, JSON_ARRAY, JSON_OBJECT, JSON_STRING | JSON_NULL,
                             JSON_LARGE_INTEGER, JSON_REAL, JSON_END}));
  const JsonValue* e = list.head;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, JSON_STRING);
  // Counts the text as written: a, the six characters of the escape, and b make 8, while the
  // unescaped string has 3.
  EXPECT_EQ(e->length, 8u);
  EXPECT_EQ(jsonUnescape(*e), u"a\u00e9b");
  e = e->next;
  EXPECT_EQ(e->type, JSON_ARRAY);
  // An empty array still has a child, a single JSON_EMPTY value, so code that walks children must
  // test the type and not just for null.
  ASSERT_NE(e->child, nullptr);
  EXPECT_EQ(e->child->type, JSON_EMPTY);
  EXPECT_EQ(e->child->next, nullptr);
  e = e->next;
  EXPECT_EQ(e->type, JSON_OBJECT);
  const JsonValue* create = jsonFindBoolean(e->child, u"create");
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->integer, 1);
  e = e->next;
  EXPECT_EQ(e->type, JSON_NULL);
  EXPECT_EQ(e->length, 4u);
  // A null keeps its source text, so unescaping gives the word and not an empty string.
  EXPECT_EQ(jsonUnescape(*e), u"null");
  e = e->next;
  // 2147483648 is one more than the largest signed 32-bit integer, which makes it large.
  EXPECT_EQ(e->type, JSON_LARGE_INTEGER);
  EXPECT_EQ(e->integer, 2147483648LL);
  e = e->next;
  EXPECT_EQ(e->type, JSON_REAL);
  EXPECT_DOUBLE_EQ(e->real, -1.5);
  EXPECT_EQ(e->next, nullptr);
  // JSON_END ends the type check, not the input: the five elements after the string are parsed but
  // may be of any type.
  EXPECT_TRUE(parses(text, {JSON_STRING, JSON_END}));
}

TEST(JsonReader, AcceptAndReject) {
  // Type rules and grammar are separate: {JSON_END} asks for no element, yet [1, 2] still fails on
  // its space. A small integer such as 5 also passes where a large one is allowed, but 2147483648
  // does not pass as JSON_INTEGER. The limit works upwards only, as -3000000000 does pass.
  struct {
    const char16_t* text;
    std::initializer_list<std::uint32_t> types;
    bool want;
  } cases[] = {
      {u"[]", {JSON_END}, true},
      {u"[]", {JSON_STRING, JSON_END}, false},
      {u"[]", {JSON_EMPTY, JSON_END}, true},
      {u"[1, 2]", {JSON_END}, false},  // no white space anywhere
      {u"[1,2] ", {JSON_END}, false},  // trailing character
      {u" [1]", {JSON_END}, false},
      {u"[\"a\"]", {JSON_STRING, JSON_STRING, JSON_END}, false},
      {u"[\"a\",\"b\",\"c\"]", {JSON_STRING, JSON_END}, true},
      {u"[5]", {JSON_LARGE_INTEGER, JSON_END}, true},
      {u"[2147483647]", {JSON_INTEGER, JSON_END}, true},
      {u"[2147483648]", {JSON_INTEGER, JSON_END}, false},
      {u"[-3000000000]", {JSON_INTEGER, JSON_END}, true},
      {u"[1.2.3]", {JSON_END}, false},
      {u"[1e3]", {JSON_END}, false},
      {u"[+1]", {JSON_END}, false},
      {u"[-]", {JSON_END}, false},
      {u"[.]", {JSON_END}, false},
      {u"[null]", {130, JSON_END}, true},
      {u"[null]", {JSON_STRING, JSON_END}, false},
      {u"[true,false]", {JSON_BOOLEAN, 192, JSON_END}, true},
      {u"[tru]", {JSON_END}, false},
      {u"[nul]", {JSON_END}, false},
      {u"[\"a]", {JSON_END}, false},             // unterminated string
      {u"[\"a\\\"]", {JSON_END}, false},         // the quote is escaped
      {u"[{\"a\\\"b\":1}]", {JSON_END}, false},  // names have no escapes
      {u"[{\"a\":1,}]", {JSON_END}, false},
      {u"[{\"a\"1}]", {JSON_END}, false},
      {u"[{}]", {JSON_OBJECT, JSON_END}, true},
      {u"[[1,[2,[3]]]]", {JSON_ARRAY, JSON_END}, true},
      {u"[[1,2]", {JSON_END}, false},            // nested array left open
      {u"[1,", {JSON_INTEGER, JSON_END}, true},  // open outer array: the last element is unfilled
      {u"[1,", {JSON_INTEGER, JSON_INTEGER, JSON_END}, false},
      {u"[", {JSON_STRING, JSON_END}, false},
      {u"", {JSON_END}, false},
      {u"1", {JSON_END}, false},
  };
  for (auto& c : cases)
    EXPECT_EQ(parses(c.text, c.types), c.want)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST(JsonReader, Numbers) {
  // A decimal point makes a number real, and digits on one side of it are enough. The type decides
  // whether the value is read from real or integer.
  struct {
    const char16_t* text;
    std::uint32_t type;
    double value;
  } cases[] = {
      {u"[.5]", JSON_REAL, 0.5},
      {u"[5.]", JSON_REAL, 5.0},
      {u"[-0.25]", JSON_REAL, -0.25},
      {u"[0]", JSON_INTEGER, 0},
      {u"[-7]", JSON_INTEGER, -7},
      {u"[9007199254740993]", JSON_LARGE_INTEGER, 9007199254740993.0},
  };
  for (auto& c : cases) {
    JsonList list;
    ASSERT_TRUE(jsonParseArgs(c.text, list, {JSON_END}));
    EXPECT_EQ(list.head->type, c.type);
    if (c.type == JSON_REAL)
      EXPECT_DOUBLE_EQ(list.head->real, c.value);
    else
      EXPECT_EQ(static_cast<double>(list.head->integer), c.value);
  }
}

// Reals have no length limit: each must come out as the double nearest to
// its text, which strtod (C locale) gives as well.
TEST(JsonReader, LongRealsAreReadWholeAndCorrectlyRounded) {
  // 1 + 2^-53, exactly halfway between 1 and the next double up.
  const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
  // Fills with zeros to length - 1 and adds the last character, so padded(halfway, 400, '1') has
  // exactly 400 characters. The text must be shorter than length, or resize would cut it.
  auto padded = [](std::string text, std::size_t length, char last) {
    text.resize(length - 1, '0');
    return text + last;
  };
  // The next double above 1, which is 1 + 2^-52. Anything beyond the halfway point, however
  // little, must round to it.
  const double up = std::nextafter(1.0, 2.0);
  const double inf = std::numeric_limits<double>::infinity();
  // Every text has a decimal point, so even 400 nines are read as a real and overflow to infinity
  // instead of being taken for an integer.
  struct {
    std::string text;
    double want;
  } cases[] = {
      {"1." + std::string(58, '0') + "1", 1.0},  // 61 characters
      {"0." + std::string(59, '3'), 1.0 / 3},
      {halfway, 1.0},                   // a tie goes to even
      {padded(halfway, 400, '1'), up},  // decided by the 400th character
      {"-" + padded(halfway, 399, '1'), -up},
      {padded(halfway, 400, '0'), 1.0},
      {"0." + std::string(398, '1'), 1.0 / 9},
      {"." + std::string(323, '0') + "49406564584124654", 4.9406564584124654e-324},  // least
      {"." + std::string(330, '0') + "1", 0.0},  // below half the least double
      {"-." + std::string(330, '0') + "1", -0.0},
      {std::string(400, '9') + ".", inf},
      {"-" + std::string(309, '9') + ".5", -inf},
  };
  for (auto& c : cases) {
    std::u16string text = u"[" + std::u16string(c.text.begin(), c.text.end()) + u"]";
    JsonList list;
    ASSERT_TRUE(jsonParseArgs(text, list, {JSON_REAL, JSON_END})) << c.text;
    double nearest = std::strtod(c.text.c_str(), nullptr);
    // Compares bit patterns because == treats 0.0 and -0.0 as equal, and the sign of a vanishing
    // negative number must survive.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(list.head->real), std::bit_cast<std::uint64_t>(c.want))
        << c.text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(list.head->real), std::bit_cast<std::uint64_t>(nearest))
        << c.text;
  }
}

TEST(JsonReader, Unescape) {
  struct {
    const char16_t* text;
    std::u16string want;
  } cases[] = {
      {uR"([""])", u""},
      {uR"(["a\\b"])", u"a\\b"},
      {uR"(["x\/y"])", u"x/y"},
      {uR"(["\q"])", u"q"},
      {uR"(["\b\f\n\r\t"])", u"\b\f\n\r\t"},
      {uR"(["\u00E9\u00e9"])", u"\u00e9\u00e9"},
      {uR"(["\ud83d\ude00"])", u"\U0001F600"},
      {uR"(["\u12"])", u"u12"},  // fewer than four characters after \u
      {uR"(["a\"b"])", u"a\"b"},
  };
  for (auto& c : cases) {
    JsonList list;
    ASSERT_TRUE(jsonParseArgs(c.text, list, {JSON_STRING, JSON_END}));
    EXPECT_EQ(jsonUnescape(*list.head), c.want);
  }
  JsonList list;
  ASSERT_TRUE(jsonParseArgs(u"[12]", list, {JSON_END}));
  // Unlike null, a number has no text to give back.
  EXPECT_EQ(jsonUnescape(*list.head), u"");
}

TEST(JsonReader, StringsEndAtTheFirstUnescapedQuoteAtAnyOffset) {
  // Place an escaped quote and the closing quote at every offset around
  // the scanner's eight-character steps.
  for (std::size_t pad = 0; pad < 20; ++pad) {
    // With pad 3 the body is xxx\"yyy\\, 10 characters that unescape to 8. It ends in an escaped
    // backslash, so the quote after it does close the string; a scanner that looks back one
    // character only would miss that. The y run cycles through 0 to 8, which shifts the two quotes
    // against each other.
    std::u16string body = std::u16string(pad, u'x') + u"\\\"" + std::u16string(pad % 9, u'y') +
                          u"\\\\";
    // The 1 after the string shows that parsing resumes just behind the closing quote.
    std::u16string text = u"[\"" + body + u"\",1]";
    JsonList list;
    ASSERT_TRUE(jsonParseArgs(text, list, {JSON_STRING, JSON_INTEGER, JSON_END})) << pad;
    EXPECT_EQ(list.head->length, body.size());
    EXPECT_EQ(jsonUnescape(*list.head),
              std::u16string(pad, u'x') + u"\"" + std::u16string(pad % 9, u'y') + u"\\");
  }
}

TEST(JsonReader, FindBooleanTakesTheFirstBooleanOfThatName) {
  JsonList list;
  ASSERT_TRUE(jsonParseArgs(uR"([{"create":1,"Create":false,"create":true,"create":false}])", list,
                            {JSON_OBJECT, JSON_END}));
  const JsonValue* m = jsonFindBoolean(list.head->child, u"create");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->integer, 1);
  // Index 2 is the third member: the first has the right name but holds a number, and the second
  // differs in case.
  EXPECT_EQ(m, jsonAt(list.head->child, 2));
  EXPECT_EQ(jsonFindBoolean(list.head->child, u"exclusive"), nullptr);
  // The beginning of a name is not a match.
  EXPECT_EQ(jsonFindBoolean(list.head->child, u"creat"), nullptr);
}

TEST(JsonReader, ListIsOwnedEvenWhenParsingFails) {
  JsonList list;
  EXPECT_FALSE(jsonParseArgs(u"[1,x]", list, {JSON_END}));
  // The 1 was stored before the x stopped the parse, so a caller has values to free after a
  // failure too.
  ASSERT_NE(list.head, nullptr);
  jsonFree(list);
  EXPECT_EQ(list.head, nullptr);
}

TEST(JsonReader, DeepAndLongInputsNeitherCrashNorRecurseWithoutBound) {
  // Far more levels than JSON_MAX_DEPTH, which must end in a refusal and not in an exhausted
  // stack.
  std::u16string deep(100000, u'[');
  EXPECT_FALSE(parses(deep + u"1" + std::u16string(100000, u']'), {JSON_END}));
  // The limit counts the outer array and is itself still allowed.
  std::u16string ok = std::u16string(JSON_MAX_DEPTH, u'[') + u"1" +
                      std::u16string(JSON_MAX_DEPTH, u']');
  EXPECT_TRUE(parses(ok, {JSON_ARRAY, JSON_END}));
  std::u16string many = u"[1";
  for (int i = 0; i < 200000; ++i) many += u",1";
  many += u"]";
  JsonList list;
  ASSERT_TRUE(jsonParseArgs(many, list, {JSON_INTEGER, JSON_INTEGER, JSON_END}));
  // One value for the first 1 and one for each of the 200000 added; the outer array takes no
  // entry.
  EXPECT_EQ(list.storage.size(), 200001u);
}

}  // namespace
}  // namespace tav
