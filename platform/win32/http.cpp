// HTTP transfers through WinINet. Every transfer opens its own session
// with the agent name "Tavrine" and the system's proxy settings; WinINet's
// own cache, redirect, cookie and certificate handling apply.
#include "platform/http.h"

#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <cwchar>
#include <optional>

#include "platform/handle.h"
#include "platform/syscalls.h"
#include "platform/win32/wide.h"

namespace tav::platform {

namespace {

using Internet = Handle<void, InternetCloseHandle>;

HttpOutcome outcome(HttpStage stage, DWORD status = 0) { return {stage, static_cast<int>(status)}; }

Internet openSession() {
  return Internet(InternetOpenW(L"Tavrine", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
}

// With HTTP_QUERY_FLAG_NUMBER WinINet writes the code as a DWORD instead of text.
bool readStatus(HINTERNET request, DWORD& status) {
  DWORD size = sizeof status;
  return HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr) != FALSE;
}

// The Content-Length the answer announced, when it has one.
std::optional<std::uint64_t> announcedLength(HINTERNET request) {
  // Read as text because a DWORD cannot hold lengths of 4 GiB and more. A header too long for the
  // buffer counts as no length.
  wchar_t text[32];
  DWORD size = sizeof text;
  if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr))
    return std::nullopt;
  // wcstoull would skip blanks and accept a sign, turning "-1" into a huge length, so the first
  // character must be a digit. The check of end then drops text such as "12, 12".
  if (text[0] < L'0' || text[0] > L'9') return std::nullopt;
  wchar_t* end = nullptr;
  unsigned long long value = std::wcstoull(text, &end, 10);
  if (*end != L'\0') return std::nullopt;
  return value;
}

// WinINet counts in DWORDs. A larger size is capped here, and the transfer loops go round again
// for the rest.
DWORD pieceSize(std::size_t size) {
  return size > 0x7fffffffu ? 0x7fffffffu : static_cast<DWORD>(size);
}

}  // namespace

// Streams the answer into the sink one buffer at a time. The sink opens only after status 200, so
// a refused request leaves it untouched. The returned stage tells where the transfer stopped.
HttpOutcome httpDownload(std::u16string_view url, std::span<char> buffer, HttpSink& sink) {
  Internet session = openSession();
  // An empty buffer is refused early: a read of zero bytes would look like the end of the answer.
  if (!session || buffer.empty()) return outcome(HttpStage::SESSION);
  std::u16string text(url);
  Internet request(
      InternetOpenUrlW(static_cast<HINTERNET>(session.get()), wide(text), nullptr, 0, 0, 0));
  if (!request) return outcome(HttpStage::OPEN);
  HINTERNET r = static_cast<HINTERNET>(request.get());
  DWORD status = 0;
  if (!readStatus(r, status)) return outcome(HttpStage::STATUS);
  if (status != 200) return outcome(HttpStage::REFUSED, status);
  std::optional<std::uint64_t> announced = announcedLength(r);
  if (!sink.open()) return outcome(HttpStage::SINK, status);
  std::uint64_t received = 0;
  for (;;) {
    DWORD read = 0;
    if (!sys::internetReadFile(r, buffer.data(), pieceSize(buffer.size()), &read))
      return outcome(HttpStage::TRANSFER, status);
    if (read == 0) break;
    received += read;
    if (!sink.write(buffer.data(), read)) return outcome(HttpStage::SINK, status);
  }
  // WinINet ends the answer where the connection closed, without a
  // failure: an answer shorter than announced was cut off.
  if (announced && received < *announced) return outcome(HttpStage::TRANSFER, status);
  return outcome(HttpStage::DONE, status);
}

// Sends body as a POST and returns the start of the answer, which stays empty on any outcome but
// DONE. contentLength is only checked against what body yields; no header is made from it here, so
// a Content-Length line has to come in headers.
HttpOutcome httpPost(const HttpPostTarget& target, std::span<const std::u16string> headers,
                     std::uint64_t contentLength, HttpSource& body, std::span<char> buffer,
                     std::size_t answerLimit, std::string& answer) {
  answer.clear();
  Internet session = openSession();
  if (!session || buffer.empty()) return outcome(HttpStage::SESSION);
  // Session, connection and request are declared in this order so that they close in reverse, each
  // before the one it was made from.
  Internet connection(InternetConnectW(
      static_cast<HINTERNET>(session.get()), wide(target.host), target.port,
      target.user.empty() ? nullptr : wide(target.user),
      target.password.empty() ? nullptr : wide(target.password), INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return outcome(HttpStage::REQUEST);
  Internet request(HttpOpenRequestW(static_cast<HINTERNET>(connection.get()), L"POST",
                                    wide(target.objectName), nullptr, nullptr, nullptr,
                                    target.secure ? INTERNET_FLAG_SECURE : 0, 0));
  if (!request) return outcome(HttpStage::REQUEST);
  HINTERNET r = static_cast<HINTERNET>(request.get());

  for (const std::u16string& line : headers) {
    // One line is one header: a line break would add headers of its own.
    if (line.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string::npos)
      return outcome(HttpStage::HEADER);
    // A length of -1 makes WinINet measure the line by its terminator, which is why a null inside
    // it was refused above.
    if (!HttpAddRequestHeadersW(r, wide(line), static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD))
      return outcome(HttpStage::HEADER);
  }
  // This sends the headers and leaves the request open for the body. HttpEndRequestW has to follow
  // the last write before the status can be read.
  if (!HttpSendRequestExW(r, nullptr, nullptr, 0, 0)) return outcome(HttpStage::TRANSFER);

  std::uint64_t sent = 0;
  for (;;) {
    std::optional<std::span<const char>> piece = body.next(buffer);
    // No value means the source failed; an empty piece is its normal end.
    if (!piece) return outcome(HttpStage::SOURCE);
    if (piece->empty()) break;
    // The subtraction cannot wrap, as sent never exceeds contentLength. With 100 bytes promised
    // and 90 sent, a piece of 11 stops here before any of it is written.
    if (piece->size() > contentLength - sent) return outcome(HttpStage::SOURCE);
    const char* p = piece->data();
    std::size_t left = piece->size();
    while (left > 0) {
      DWORD written = 0;
      // A write may take only part of the piece. One that succeeds with zero bytes counts as a
      // failure, or the loop would not end.
      if (!sys::internetWriteFile(r, p, pieceSize(left), &written) || written == 0)
        return outcome(HttpStage::TRANSFER);
      p += written;
      left -= written;
    }
    sent += piece->size();
  }
  if (sent != contentLength) return outcome(HttpStage::SOURCE);
  if (!HttpEndRequestW(r, nullptr, 0, 0)) return outcome(HttpStage::TRANSFER);

  DWORD status = 0;
  if (!readStatus(r, status)) return outcome(HttpStage::STATUS);
  if (status != 200) return outcome(HttpStage::REFUSED, status);
  // The answer is read once, as far as it fits.
  std::size_t room = answerLimit < buffer.size() ? answerLimit : buffer.size();
  DWORD read = 0;
  if (!sys::internetReadFile(r, buffer.data(), pieceSize(room), &read))
    return outcome(HttpStage::TRANSFER, status);
  answer.assign(buffer.data(), read);
  return outcome(HttpStage::DONE, status);
}

}  // namespace tav::platform
