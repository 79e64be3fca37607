#include "bridge/results.h"

#include <array>
#include <charconv>

#include "bridge/host.h"
#include "text/ascii.h"
#include "text/scan.h"
#include "text/utf.h"

namespace tav {

namespace {

constexpr std::array<std::u16string_view, 10> STATUS_EXPRESSIONS = {
    u"tavrine.callbackStatus.NO_RESULT",
    u"tavrine.callbackStatus.OK",
    u"tavrine.callbackStatus.CLASS_NOT_FOUND_EXCEPTION",
    u"tavrine.callbackStatus.ILLEGAL_ACCESS_EXCEPTION",
    u"tavrine.callbackStatus.INSTANTIATION_EXCEPTION",
    u"tavrine.callbackStatus.MALFORMED_URL_EXCEPTION",
    u"tavrine.callbackStatus.IO_EXCEPTION",
    u"tavrine.callbackStatus.INVALID_ACTION",
    u"tavrine.callbackStatus.JSON_EXCEPTION",
    u"tavrine.callbackStatus.ERROR",
};

constexpr std::u16string_view STATEMENT_TAIL = u"});";

// Everything up to the message, with room for the message and the tail.
std::u16string beginStatement(std::u16string_view function, std::u16string_view callbackId,
                              std::uint32_t status, bool keepCallback, std::size_t messageRoom) {
  constexpr std::u16string_view HEAD = u"window.tavrine.";
  constexpr std::u16string_view OPEN = u"('";
  constexpr std::u16string_view STATUS_KEY = u"',{status:";
  constexpr std::u16string_view KEEP_KEY = u",keepCallback:";
  constexpr std::u16string_view MESSAGE_KEY = u",message:";
  std::u16string_view statusText = callbackStatusExpression(status);
  std::u16string_view keep = keepCallback ? u"true" : u"false";
  std::u16string s;
  s.reserve(HEAD.size() + function.size() + OPEN.size() + callbackId.size() + STATUS_KEY.size() +
            statusText.size() + KEEP_KEY.size() + keep.size() + MESSAGE_KEY.size() + messageRoom +
            STATEMENT_TAIL.size());
  s.append(HEAD).append(function).append(OPEN);
  // The page chooses the callbackId: quoted like any other text, an id
  // with a quote or a line break still gives a statement that runs.
  appendQuoted(s, callbackId, u'\'');
  s.append(STATUS_KEY).append(statusText).append(KEEP_KEY).append(keep).append(MESSAGE_KEY);
  return s;
}

std::u16string buildStatement(std::u16string_view function, std::u16string_view callbackId,
                              std::uint32_t status, bool keepCallback,
                              std::u16string_view message) {
  std::u16string s = beginStatement(function, callbackId, status, keepCallback, message.size());
  s.append(message).append(STATEMENT_TAIL);
  return s;
}

}  // namespace

std::u16string_view callbackStatusExpression(std::uint32_t status) {
  return STATUS_EXPRESSIONS[status < 9 ? status : 9];
}

std::u16string buildSuccessStatement(std::u16string_view callbackId, bool keepCallback,
                                     std::u16string_view message, std::uint32_t status) {
  return buildStatement(u"callbackSuccess", callbackId, status, keepCallback, message);
}

std::u16string buildErrorStatement(std::u16string_view callbackId, std::uint32_t status,
                                   std::u16string_view message) {
  return buildStatement(u"callbackError", callbackId, status, false, message);
}

void sendSuccess(std::u16string_view callbackId, bool keepCallback, std::u16string_view message,
                 std::uint32_t status) {
  if (const HostInterface* h = host(); h && h->postScript)
    h->postScript(buildSuccessStatement(callbackId, keepCallback, message, status));
}

void sendError(std::u16string_view callbackId, std::uint32_t status, std::u16string_view message) {
  if (const HostInterface* h = host(); h && h->postScript)
    h->postScript(buildErrorStatement(callbackId, status, message));
}

std::string beginSuccessStatement(std::u16string_view callbackId, bool keepCallback,
                                  std::size_t messageRoom) {
  std::u16string head = beginStatement(u"callbackSuccess", callbackId, CALLBACK_OK, keepCallback,
                                       0);
  std::string s;
  s.reserve(head.size() * 3 + messageRoom + STATEMENT_TAIL.size());
  text::utf16ToUtf8Append(s, head);
  return s;
}

void sendBegunStatement(std::string statement) {
  for (char16_t c : STATEMENT_TAIL) statement.push_back(static_cast<char>(c));
  const HostInterface* h = host();
  if (!h) return;
  if (h->postScriptUtf8)
    h->postScriptUtf8(std::move(statement));
  else if (h->postScript)
    h->postScript(text::utf8ToUtf16(statement));
}

void postScript(std::u16string_view statement) {
  if (const HostInterface* h = host(); h && h->postScript) h->postScript(std::u16string(statement));
}

void runScript(std::u16string_view statement) {
  if (const HostInterface* h = host(); h && h->runScript) h->runScript(statement);
}

void appendQuoted(std::u16string& out, std::u16string_view text, char16_t quote) {
  const char16_t* p = text.data();
  const char16_t* end = p + text.size();
  while (p < end) {
    // Copy the run of characters that pass unchanged in one go.
    const char16_t* run = p;
    p = scan::findQuotable(p, end, quote);
    if (p != run) out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    char16_t c = *p++;
    if (c == u'\\' || c == quote) {
      out.push_back(u'\\');
      out.push_back(c);
    } else if (c == u'\r') {
      out.append(u"\\r");
    } else if (c == u'\n') {
      out.append(u"\\n");
    } else {
      char16_t esc[6];
      ascii::putUnicodeEscape(esc, c);
      out.append(esc, 6);
    }
  }
}

void appendDecimal(std::u16string& out, long long value) {
  // The longest value, -9223372036854775808, has 20 characters, so the conversion cannot run out
  // of room.
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

std::u16string decimalText(long long value) {
  std::u16string out;
  appendDecimal(out, value);
  return out;
}

std::u16string quoteScriptText(std::u16string_view text, char16_t quote) {
  std::u16string out;
  // An eighth extra leaves room for some escapes; more of them only cost a reallocation.
  out.reserve(text.size() + text.size() / 8 + 8);
  appendQuoted(out, text, quote);
  return out;
}

}  // namespace tav
