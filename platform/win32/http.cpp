// HTTP transfers through WinINet. Every transfer opens its own session
// with the agent name "Tavrine" and the system's proxy settings; WinINet's
// own cache, redirect, cookie and certificate handling apply. The
// connect, send and receive time-outs are set on every session to the
// bounds of platform/http.h, which handles made from it take over.
#include "platform/http.h"

#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/handle.h"
#include "platform/http_framing.h"
#include "platform/syscalls.h"
#include "text/wide.h"

namespace tav::platform {

namespace {

using Internet = Handle<void, InternetCloseHandle>;

HttpOutcome outcome(HttpStage stage, DWORD status = 0) { return {stage, static_cast<int>(status)}; }

// Sets the bounds on a handle; false when one is refused. Handles made
// from it take them over on Windows; Wine's connection handles start
// without a send or receive bound of their own, so an upload's
// connection gets them too.
bool setTimeouts(HINTERNET handle) {
  HttpTimeouts t = httpTimeouts();
  const std::pair<DWORD, int> bounds[] = {{INTERNET_OPTION_CONNECT_TIMEOUT, t.connectMs},
                                          {INTERNET_OPTION_SEND_TIMEOUT, t.sendMs},
                                          {INTERNET_OPTION_RECEIVE_TIMEOUT, t.receiveMs}};
  for (const auto& [option, ms] : bounds) {
    DWORD value = static_cast<DWORD>(ms);
    if (!InternetSetOptionW(handle, option, &value, sizeof value)) return false;
  }
  return true;
}

// A session with the bounds set; none when one cannot be set.
Internet openSession() {
  Internet session(InternetOpenW(L"Tavrine", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (session && !setTimeouts(static_cast<HINTERNET>(session.get()))) return Internet();
  return session;
}

// With HTTP_QUERY_FLAG_NUMBER WinINet writes the code as a DWORD instead of text.
bool readStatus(HINTERNET request, DWORD& status) {
  DWORD size = sizeof status;
  return HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr) != FALSE;
}

// The answer's Content-Length fields, every one of them: WinINet keeps
// each field it received, and reading only the first would take a length
// that a second one contradicts.
ContentLengthFields announcedLengths(HINTERNET request) {
  ContentLengthFields fields;
  for (DWORD index = 0;;) {
    wchar_t text[64];
    DWORD size = sizeof text;
    DWORD asked = index;
    if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, &index)) {
      // A field too long for any length is no length.
      if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) fields.conflicting = true;
      break;
    }
    fields.add(std::wstring_view(text, size / sizeof(wchar_t)));
    if (index == asked) break;  // no further field
  }
  return fields;
}

// WinINet counts in DWORDs. A larger size is capped here, and the transfer loops go round again
// for the rest.
DWORD pieceSize(std::size_t size) {
  return size > 0x7fffffffu ? 0x7fffffffu : static_cast<DWORD>(size);
}

}  // namespace

// What InternetOpenUrlW's status callback sees of the steps it takes:
// when the current one began and the bound it waits under.
struct OpenWatch {
  ULONGLONG stepBegan = 0;  // 0 before the first
  int boundMs = 0;
};

// The handles InternetOpenUrlW makes for itself get the bounds as they
// connect and once they are connected: Wine's start with none of their
// own, and take send and receive bounds only once connected. (Windows
// hands the session's on; setting them again changes nothing there.)
void CALLBACK onOpenStatus(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
  auto* watch = reinterpret_cast<OpenWatch*>(context);
  if (!watch) return;
  HttpTimeouts t = httpTimeouts();
  auto begin = [watch](int boundMs) {
    watch->stepBegan = GetTickCount64();
    watch->boundMs = boundMs;
  };
  switch (status) {
    case INTERNET_STATUS_CONNECTING_TO_SERVER:
      setTimeouts(handle);  // the connect bound takes; the others wait for the connection
      begin(t.connectMs);
      break;
    case INTERNET_STATUS_CONNECTED_TO_SERVER: setTimeouts(handle); break;
    case INTERNET_STATUS_SENDING_REQUEST: begin(t.sendMs); break;
    case INTERNET_STATUS_RECEIVING_RESPONSE: begin(t.receiveMs); break;
    default: break;
  }
}

// Whether InternetOpenUrlW failed because the server stalled: WinINet
// says so, or (Wine) gives another error once the bound of the step it
// was at has passed.
bool stalled(const OpenWatch& watch, DWORD error) {
  if (error == ERROR_INTERNET_TIMEOUT) return true;
  return watch.stepBegan != 0 &&
         GetTickCount64() - watch.stepBegan >= static_cast<ULONGLONG>(watch.boundMs);
}

HttpOutcome httpDownload(std::u16string_view url, std::span<char> buffer, HttpSink& sink) {
  Internet session = openSession();
  if (!session || buffer.empty()) return outcome(HttpStage::SESSION);
  InternetSetStatusCallbackW(static_cast<HINTERNET>(session.get()), onOpenStatus);
  // A NUL would end the URL WinINet reads early and fetch another one
  // than the one given: such a URL is refused.
  if (url.find(u'\0') != std::u16string_view::npos) return outcome(HttpStage::OPEN);
  std::u16string text(url);
  OpenWatch watch;
  Internet request(InternetOpenUrlW(static_cast<HINTERNET>(session.get()), text::wide(text),
                                    nullptr, 0, 0, reinterpret_cast<DWORD_PTR>(&watch)));
  // A server that stalls failed as a connection, whatever step it was at.
  if (!request)
    return outcome(stalled(watch, GetLastError()) ? HttpStage::TRANSFER : HttpStage::OPEN);
  HINTERNET r = static_cast<HINTERNET>(request.get());
  DWORD status = 0;
  if (!readStatus(r, status)) return outcome(HttpStage::STATUS);
  ContentLengthFields lengths = announcedLengths(r);
  if (lengths.conflicting) return outcome(HttpStage::TRANSFER);
  if (status != 200) return outcome(HttpStage::REFUSED, status);
  std::optional<std::uint64_t> announced = lengths.length;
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

HttpOutcome httpPost(const HttpPostTarget& target, std::span<const std::u16string> headers,
                     std::uint64_t contentLength, HttpSource& body, std::span<char> buffer,
                     std::size_t answerLimit, std::string& answer) {
  answer.clear();
  Internet session = openSession();
  if (!session || buffer.empty()) return outcome(HttpStage::SESSION);
  Internet connection(
      InternetConnectW(static_cast<HINTERNET>(session.get()), text::wide(target.host), target.port,
                       target.user.empty() ? nullptr : text::wide(target.user),
                       target.password.empty() ? nullptr : text::wide(target.password),
                       INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection || !setTimeouts(static_cast<HINTERNET>(connection.get())))
    return outcome(HttpStage::REQUEST);
  Internet request(HttpOpenRequestW(static_cast<HINTERNET>(connection.get()), L"POST",
                                    text::wide(target.objectName), nullptr, nullptr, nullptr,
                                    target.secure ? INTERNET_FLAG_SECURE : 0, 0));
  if (!request) return outcome(HttpStage::REQUEST);
  HINTERNET r = static_cast<HINTERNET>(request.get());

  for (const std::u16string& line : headers) {
    // One line is one header: a line break would add headers of its own.
    if (line.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string::npos)
      return outcome(HttpStage::HEADER);
    if (!HttpAddRequestHeadersW(r, text::wide(line), static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD))
      return outcome(HttpStage::HEADER);
  }
  if (!HttpSendRequestExW(r, nullptr, nullptr, 0, 0)) return outcome(HttpStage::TRANSFER);

  std::uint64_t sent = 0;
  for (;;) {
    std::optional<std::span<const char>> piece = body.next(buffer);
    if (!piece) return outcome(HttpStage::SOURCE);
    if (piece->empty()) break;
    if (piece->size() > contentLength - sent) return outcome(HttpStage::SOURCE);
    const char* p = piece->data();
    std::size_t left = piece->size();
    while (left > 0) {
      DWORD written = 0;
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
  if (announcedLengths(r).conflicting) return outcome(HttpStage::TRANSFER);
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
