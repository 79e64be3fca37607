#include "services/file/transfer_report.h"

#include <cstdio>

#include "bridge/results.h"

namespace tav::file {

namespace {
void appendAscii(std::u16string& out, const char* text) {
  for (const char* p = text; *p; ++p) out.push_back(static_cast<char16_t>(*p));
}
}  // namespace

std::u16string transferErrorMessage(int code, std::u16string_view source,
                                    std::u16string_view target, int httpStatus) {
  char number[16];
  std::u16string out = u"{code:";
  std::snprintf(number, sizeof number, "%d", code);
  appendAscii(out, number);
  out += u",source:'";
  appendQuoted(out, source, u'\'');
  out += u"',target:'";
  appendQuoted(out, target, u'\'');
  out += u"',http_status:";
  std::snprintf(number, sizeof number, "%d", httpStatus);
  appendAscii(out, number);
  out += u'}';
  return out;
}

void reportTransferError(std::u16string_view callbackId, std::u16string_view source,
                         std::u16string_view target, int httpStatus, int code) {
  sendError(callbackId, CALLBACK_ERROR, transferErrorMessage(code, source, target, httpStatus));
}

std::u16string uploadReport(std::u16string_view response, std::uint64_t bytesSent) {
  char number[32];
  std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(bytesSent));
  std::u16string out = u"{responseCode:200,response:'";
  appendQuoted(out, response, u'\'');
  out += u"',bytesSent:";
  appendAscii(out, number);
  out += u'}';
  return out;
}

}  // namespace tav::file
