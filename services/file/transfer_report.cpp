/*
 * Builds the answers as JavaScript object literals with bare keys and single-quoted texts, so
 * outside text goes through appendQuoted with that same quote. The error object is sent from here;
 * the upload report is returned for the caller to send.
 */
#include "services/file/transfer_report.h"

#include "bridge/results.h"

namespace tav::file {

std::u16string transferErrorMessage(int code, std::u16string_view source,
                                    std::u16string_view target, int httpStatus) {
  std::u16string out = u"{code:";
  appendDecimal(out, code);
  out += u",source:'";
  appendQuoted(out, source, u'\'');
  out += u"',target:'";
  appendQuoted(out, target, u'\'');
  out += u"',http_status:";
  appendDecimal(out, httpStatus);
  out += u'}';
  return out;
}

// Status comes before code here but after it in transferErrorMessage; both are int, so a swap
// would compile unnoticed.
void reportTransferError(std::u16string_view callbackId, std::u16string_view source,
                         std::u16string_view target, int httpStatus, int code) {
  sendError(callbackId, CALLBACK_ERROR, transferErrorMessage(code, source, target, httpStatus));
}

std::u16string uploadReport(std::u16string_view response, std::uint64_t bytesSent) {
  std::u16string out = u"{responseCode:200,response:'";
  appendQuoted(out, response, u'\'');
  out += u"',bytesSent:";
  appendDecimal(out, static_cast<long long>(bytesSent));
  out += u'}';
  return out;
}

}  // namespace tav::file
