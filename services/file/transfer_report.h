// The answers of the FileTransfer service: the transfer error object and
// the upload report.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tav::file {

// The page's FileTransferError codes.
enum TransferError : int {
  FILE_NOT_FOUND_ERR = 1,  // the local file cannot be used
  INVALID_URL_ERR = 2,     // the server's URL cannot be opened or addressed
  CONNECTION_ERR = 3,      // the transfer failed or the server refused it
};

// {code:N,source:'…',target:'…',http_status:N}
std::u16string transferErrorMessage(int code, std::u16string_view source,
                                    std::u16string_view target, int httpStatus);
// Sends the transfer error as an error statement with status ERROR.
void reportTransferError(std::u16string_view callbackId, std::u16string_view source,
                         std::u16string_view target, int httpStatus, int code);

// {responseCode:200,response:'…',bytesSent:N}
std::u16string uploadReport(std::u16string_view response, std::uint64_t bytesSent);

}  // namespace tav::file
