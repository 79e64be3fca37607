// Result statements: the page's callbackSuccess/callbackError calls, and
// the quoting rule for texts placed inside quoted literals.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

enum CallbackStatus : std::uint32_t {
  CALLBACK_NO_RESULT = 0,
  CALLBACK_OK = 1,
  CALLBACK_CLASS_NOT_FOUND_EXCEPTION = 2,
  CALLBACK_ILLEGAL_ACCESS_EXCEPTION = 3,
  CALLBACK_INSTANTIATION_EXCEPTION = 4,
  CALLBACK_MALFORMED_URL_EXCEPTION = 5,
  CALLBACK_IO_EXCEPTION = 6,
  CALLBACK_INVALID_ACTION = 7,
  CALLBACK_JSON_EXCEPTION = 8,
  CALLBACK_ERROR = 9,
};

// "tavrine.callbackStatus.…"; 9 and above give ERROR.
std::u16string_view callbackStatusExpression(std::uint32_t status);

// The success form carries OK unless told otherwise (NO_RESULT for an
// answer without a value). The callbackId goes through appendQuoted; the
// message is placed as it is.
std::u16string buildSuccessStatement(std::u16string_view callbackId, bool keepCallback,
                                     std::u16string_view message,
                                     std::uint32_t status = CALLBACK_OK);
std::u16string buildErrorStatement(std::u16string_view callbackId, std::uint32_t status,
                                   std::u16string_view message);

void sendSuccess(std::u16string_view callbackId, bool keepCallback, std::u16string_view message,
                 std::uint32_t status = CALLBACK_OK);
void sendError(std::u16string_view callbackId, std::uint32_t status, std::u16string_view message);

// A success whose message is written piece by piece straight into the
// statement (a whole file's text, say), so it is never held twice: the
// statement in UTF-8 up to its message, with room for `messageRoom` more
// bytes. The caller appends the message and hands the statement to
// sendBegunStatement, which closes and posts it.
std::string beginSuccessStatement(std::u16string_view callbackId, bool keepCallback,
                                  std::size_t messageRoom);
void sendBegunStatement(std::string statement);

// Through the registered host (bridge/host.h).
void postScript(std::u16string_view statement);
void runScript(std::u16string_view statement);

// A decimal integer as messages write numbers ("-12", "0").
std::u16string decimalText(long long value);
void appendDecimal(std::u16string& out, long long value);

// The text as the body of a script string literal enclosed in `quote`
// (u'\'' or u'"').
std::u16string quoteScriptText(std::u16string_view text, char16_t quote);
// Appending form, for builders that assemble long messages.
void appendQuoted(std::u16string& out, std::u16string_view text, char16_t quote);

}  // namespace tav
