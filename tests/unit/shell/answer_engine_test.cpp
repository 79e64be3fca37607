// Messages read into JSON against the engine itself: for random messages
// in the forms the services write (and near misses), whenever the reader
// takes one, the engine's parse of its JSON must be the same value as the
// engine's evaluation of the message.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <random>
#include <string>

#include "platform/handle.h"
#include "shell/webext/answer_statement.h"

namespace tav::wire {
namespace {

template <typename T>
using GObjectPtr = platform::Handle<T, g_object_unref>;

// Null when the two are the same to a page, else where they differ.
constexpr char DIFFER[] = R"JS((function differ(a, b, path) {
  if (typeof a !== typeof b) return path + ': ' + typeof a + ' vs ' + typeof b;
  if (a === null || typeof a !== 'object')
    return Object.is(a, b) ? null : path + ': ' + String(a) + ' vs ' + String(b);
  if (b === null) return path + ': null';
  if (Array.isArray(a) !== Array.isArray(b)) return path + ': array';
  if (Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return path + ': prototype';
  var ka = Reflect.ownKeys(a), kb = Reflect.ownKeys(b);
  if (ka.join('\u0000') !== kb.join('\u0000')) return path + ': keys';
  for (var i = 0; i < ka.length; i++) {
    var d = differ(a[ka[i]], b[ka[i]], path + '.' + String(ka[i]));
    if (d) return d;
  }
  return null;
}))JS";

// Writes random message source text. value() picks a kind and calls object() or array(), which
// call value() again for their members, passing the depth along. All draws come from one
// generator, so a seed fixes the whole sequence of messages, and adding or reordering a draw
// changes what follows it.
class Messages {
 public:
  explicit Messages(unsigned seed) : rng_(seed) {}

  std::string value(int depth) {
    // Past depth 3 the two container cases are out of reach, which ends the recursion: containers
    // open at depths 0 to 3, so at most four nest. Text and number hold two cases apiece to make
    // them likelier.
    switch (pick(depth > 3 ? 5 : 7)) {
      case 0: return text();
      case 1: return number();
      case 2: return oneOf({"true", "false", "null"});
      case 3: return text();
      case 4: return number();
      case 5: return object(depth + 1);
      default: return array(depth + 1);
    }
  }

  // A message with one of its characters changed, dropped or doubled.
  std::string mutated(std::string m) {
    if (m.empty()) return m;
    // Positions count bytes, so an edit can split a character such as e2 82 ac and leave malformed
    // UTF-8 for the reader to meet.
    std::size_t at = pick(static_cast<unsigned>(m.size()));
    static const std::string SOME = "{}[],:'\"\\0.-eE_$ux";
    switch (pick(3)) {
      case 0: m[at] = SOME[pick(static_cast<unsigned>(SOME.size()))]; break;
      case 1: m.erase(at, 1); break;
      default: m.insert(at, 1, m[at]); break;
    }
    return m;
  }

 private:
  // Both bounds of the distribution are inclusive, hence n - 1; n must be at least 1, as 0 would
  // wrap to the largest unsigned value.
  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }
  std::string oneOf(std::initializer_list<const char*> options) {
    return *(options.begin() + pick(static_cast<unsigned>(options.size())));
  }

  std::string text() {
    char quote = pick(2) ? '\'' : '"';
    std::string out(1, quote);
    unsigned n = pick(8);
    for (unsigned i = 0; i < n; ++i) {
      switch (pick(12)) {
        // The string's own quote goes in escaped and the other kind bare, so neither ends the text
        // early.
        case 0: out += quote == '\'' ? "\\'" : "\\\""; break;
        case 1: out += quote == '\'' ? "\"" : "'"; break;
        case 2: out += oneOf({"\\\\", "\\n", "\\r", "\\t", "\\b", "\\f"}); break;
        case 3:
          out += oneOf({"\\u0000", "\\u2028", "\\ud800", "\\udc00", "\\u00e9", "\\uFFFF"});
          break;
        case 4:
          out += oneOf({"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xe2\x80\xa8"});
          break;
        // Raw control characters are legal in a script string but not in a JSON one, so they
        // cannot be passed through as they stand.
        case 5: out += oneOf({"\x01", "\t", "\x1f", " "}); break;
        case 6: out += oneOf({"__proto__", "constructor", "0", "1e3"}); break;
        default: out.push_back(static_cast<char>('a' + pick(26))); break;
      }
    }
    out.push_back(quote);
    return out;
  }

  std::string number() {
    // Values where two number readers could part: 1e999 overflows to Infinity, 1e-400 falls to 0,
    // 9007199254740993 has no exact double, and -0 is told from 0 by Object.is.
    return oneOf({"0", "-0", "1", "-1", "42", "1e300", "1e999", "-1e999", "12345678901234567890",
                  "0.1", "-1.5e-7", "2E+3", "3.14159", "9007199254740993", "5e-324", "1e-400"});
  }

  std::string key() {
    switch (pick(6)) {
      case 0: return oneOf({"id", "data", "name", "$x", "_y", "if", "null", "true", "a1"});
      case 1: return "'" + oneOf({"a b", "1", "0", "-1", "x\\'y", "\\u0041"}) + "'";
      case 2: return "\"" + oneOf({"col", "2", "q\\\"", "__proto_", "e\xc3\xa9"}) + "\"";
      // In an object literal these name the prototype, while JSON parsing makes an own property of
      // that name, so the two values would differ.
      case 3: return oneOf({"__proto__", "'__proto__'", "\"__proto__\"", "'\\u005f_proto__'"});
      // Repeated names are likely here, so duplicate keys get tested: the last value must win both
      // ways.
      default: return oneOf({"a", "b", "c", "a"});
    }
  }

  std::string object(int depth) {
    std::string out = "{";
    unsigned n = pick(4);
    for (unsigned i = 0; i < n; ++i) {
      if (i) out += pick(8) ? "," : " , ";
      out += key() + ":" + value(depth);
    }
    return out + "}";
  }

  std::string array(int depth) {
    std::string out = "[";
    unsigned n = pick(4);
    for (unsigned i = 0; i < n; ++i) {
      if (i) out += ",";
      out += value(depth);
    }
    return out + "]";
  }

  std::mt19937 rng_;
};

TEST(AnswerStatementEngine, TakenMessagesParseToWhatTheyEvaluateTo) {
  GObjectPtr<JSCContext> context(jsc_context_new());
  JSCContext* c = context.get();
  GObjectPtr<JSCValue> differ(jsc_context_evaluate(c, DIFFER, -1));
  ASSERT_TRUE(jsc_value_is_function(differ.get()));
  Messages messages(20270103);
  int taken = 0, left = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string message = messages.value(0);
    if (i % 3 == 2) message = messages.mutated(message);
    std::string statement =
        "window.tavrine.callbackSuccess('x',{status:tavrine.callbackStatus.OK,"
        "keepCallback:false,message:" +
        message + "});";
    ParsedAnswer answer;
    if (!readAnswerStatement(statement, answer)) {
      ++left;
      continue;
    }
    ++taken;
    SCOPED_TRACE(message);
    // Without the parentheses a message such as {a:1} would evaluate as a block with a label, not
    // as an object.
    std::string expression = "(" + message + ")";
    GObjectPtr<JSCValue> evaluated(
        jsc_context_evaluate(c, expression.data(), static_cast<gssize>(expression.size())));
    ASSERT_EQ(jsc_context_get_exception(c), nullptr) << "taken, but does not evaluate";
    // The JSON is an array of the callback id and the message, so the message sits at index 1.
    GObjectPtr<JSCValue> both(jsc_value_new_from_json(c, answer.json.c_str()));
    ASSERT_TRUE(both && jsc_value_is_array(both.get())) << answer.json;
    GObjectPtr<JSCValue> parsed(jsc_value_object_get_property_at_index(both.get(), 1));
    GObjectPtr<JSCValue> difference(
        jsc_value_function_call(differ.get(), JSC_TYPE_VALUE, evaluated.get(), JSC_TYPE_VALUE,
                                parsed.get(), G_TYPE_STRING, "message", G_TYPE_NONE));
    ASSERT_TRUE(jsc_value_is_null(difference.get()))
        << platform::Handle<char, g_free>(jsc_value_to_string(difference.get())).get();
  }
  // Both ways are exercised.
  EXPECT_GT(taken, 1000);
  // Floors on both counts keep the test from passing when the reader refuses, or takes, nearly
  // everything.
  EXPECT_GT(left, 500);
}

}  // namespace
}  // namespace tav::wire
