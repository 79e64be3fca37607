// Result statements the page can take without compiling them. A posted
// statement of the exact form
//   window.tavrine.callbackSuccess('<id>',{status:tavrine.callbackStatus.<NAME>,
//     keepCallback:<true|false>,message:<message>});
// (or callbackError) whose message is built only of literals that JSON
// can write with the same value (objects, arrays, texts, numbers, true,
// false, null) is read here into JSON text; the page's callback then gets
// the engine's parse of it instead of an evaluation of the statement.
// Anything else (a page constant, a key the literal would treat as the
// prototype, a number JSON reads differently, bytes that are not UTF-8)
// is not taken, and the statement is evaluated as it is.
#pragma once
#include <string>
#include <string_view>

namespace tav::wire {

struct ParsedAnswer {
  bool error = false;      // callbackError rather than callbackSuccess
  std::string statusName;  // OK, ERROR, …: the member of tavrine.callbackStatus
  bool keepCallback = false;
  // ["<id>",<message>] as JSON: one parse gives both.
  std::string json;
};

// Fills `answer` and gives true when the statement is such an answer.
// Encoded surrogates (the host writes a lone one that way) become \u
// escapes, which JSON reads as the same code unit.
bool readAnswerStatement(std::string_view statement, ParsedAnswer& answer);

// A cheap look at whether a statement may be one.
bool mayBeAnswer(std::string_view statement);

}  // namespace tav::wire
