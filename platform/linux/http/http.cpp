// HTTP transfers through libcurl. The proxy comes from the environment
// (http_proxy, https_proxy, no_proxy), as libcurl reads it by default;
// TLS peers are verified against the system's certificates, or against
// the bundle that SSL_CERT_FILE / SSL_CERT_DIR name, as OpenSSL programs
// do. Only http and https are spoken, also after a redirect.
//
// libcurl has no bound on a server that accepts and then stops answering:
// each transfer runs on a multi handle of its own, which curlTransfer
// drives and watches, ending it once no byte has moved for the send or
// receive bound, or once the program asks it to stop.
#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/handle.h"
#include "platform/http_framing.h"
#include "platform/linux/http/curl_calls.h"
#include "platform/linux/http/curl_http.h"
#include "text/ascii.h"
#include "text/utf.h"

namespace tav::platform {

namespace {

using Easy = Handle<CURL, curl_easy_cleanup>;
using Multi = Handle<CURLM, curl_multi_cleanup>;
using Url = Handle<CURLU, curl_url_cleanup>;
using HeaderList = Handle<curl_slist, curl_slist_free_all>;

#ifdef CURL_WRITEFUNC_ERROR
constexpr std::size_t WRITE_STOP = CURL_WRITEFUNC_ERROR;
#else
constexpr std::size_t WRITE_STOP = static_cast<std::size_t>(-1);
#endif

constexpr std::size_t SOCKET_BUFFER_SIZE = 1048576;

bool globalInit() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

// What one session's transfer runs within, reached from the session
// through CURLOPT_PRIVATE: the bounds, the program's stop flag, and
// whether a connection is being made (when libcurl's own connect bound
// applies, not the send or receive bound).
struct TransferLimits {
  modules::HttpControl control;
  bool connecting = true;
};

// A connection is up (or reused, TLS handshake done) and the request is
// about to go.
int onRequestReady(void* user, char*, char*, int, int) {
  static_cast<TransferLimits*>(user)->connecting = false;
  return CURL_PREREQFUNC_OK;
}

Easy openSession(TransferLimits& limits) {
  if (!globalInit()) return nullptr;
  Easy h(curl_easy_init());
  if (!h) return nullptr;
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_PRIVATE, &limits);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(limits.control.timeouts.connectMs));
  curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, onRequestReady);
  curl_easy_setopt(c, CURLOPT_PREREQDATA, &limits);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Tavrine");
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Socket reads and writes of the transfer buffer's size, not libcurl's
  // default 16 KiB and 64 KiB: fewer calls for large files.
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(SOCKET_BUFFER_SIZE));
  curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, static_cast<long>(SOCKET_BUFFER_SIZE));
  // libcurl is built with a fixed bundle path and ignores these variables
  // on its own; honour them so a private trust store can be chosen.
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file)
    curl_easy_setopt(c, CURLOPT_CAINFO, file);
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir)
    curl_easy_setopt(c, CURLOPT_CAPATH, dir);
  return h;
}

// Watches the header lines of every answer (redirects included) to tell
// whether the final answer's head has arrived: a failure before that
// means the URL could not be opened, a failure after it that the
// transfer broke. A head whose Content-Length fields disagree ends the
// transfer before any of its body is taken.
struct HeadWatch {
  explicit HeadWatch(TransferLimits& l) : limits(l) {}
  TransferLimits& limits;
  bool following = false;
  long status = 0;
  bool sawLocation = false;
  bool finalHead = false;
  ContentLengthFields lengths;
  bool badLength = false;
};

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  HeadWatch& w = *static_cast<HeadWatch*>(user);
  std::size_t length = size * count;
  std::string_view line(data, length);
  if (ascii::startsWithNoCase(line, "http/")) {
    const char* space = static_cast<const char*>(std::memchr(data, ' ', length));
    w.status = space ? std::strtol(space + 1, nullptr, 10) : 0;
    w.sawLocation = false;
    w.finalHead = false;
    w.lengths = {};
  } else if (ascii::startsWithNoCase(line, "location:")) {
    w.sawLocation = true;
  } else if (ascii::startsWithNoCase(line, "content-length:")) {
    std::string_view value = line.substr(std::strlen("content-length:"));
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
    w.lengths.add(value);
    if (w.lengths.conflicting) {
      w.badLength = true;
      return 0;  // libcurl ends the transfer
    }
  } else if ((length == 2 && data[0] == '\r') || (length == 1 && data[0] == '\n')) {
    bool interim = w.status < 200;
    bool redirected = w.following && w.sawLocation && w.status / 100 == 3 && w.status != 304;
    if (!interim && !redirected) w.finalHead = true;
    // The redirect's target may need a connection of its own.
    if (redirected) w.limits.connecting = true;
  }
  return length;
}

long responseCode(CURL* c) {
  long code = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

HttpOutcome outcome(HttpStage stage, long status = 0) { return {stage, static_cast<int>(status)}; }

// --- download -------------------------------------------------------------

struct Download {
  CURL* curl;
  std::span<char> buffer;
  HttpSink& sink;
  std::size_t filled = 0;
  bool opened = false;
  bool refused = false;
  bool sinkFailed = false;
};

bool flushDownload(Download& d) {
  if (d.filled == 0) return true;
  bool ok = d.sink.write(d.buffer.data(), d.filled);
  d.filled = 0;
  return ok;
}

std::size_t onDownloadBody(char* data, std::size_t size, std::size_t count, void* user) {
  Download& d = *static_cast<Download*>(user);
  std::size_t length = size * count;
  if (!d.opened) {
    // The target is only touched once the answer is known to be a 200.
    if (responseCode(d.curl) != 200) {
      d.refused = true;
      return WRITE_STOP;
    }
    if (!d.sink.open()) {
      d.sinkFailed = true;
      return WRITE_STOP;
    }
    d.opened = true;
  }
  std::size_t done = 0;
  while (done < length) {
    std::size_t n = std::min(length - done, d.buffer.size() - d.filled);
    std::memcpy(d.buffer.data() + d.filled, data + done, n);
    d.filled += n;
    done += n;
    if (d.filled == d.buffer.size() && !flushDownload(d)) {
      d.sinkFailed = true;
      return WRITE_STOP;
    }
  }
  return length;
}

// The URL as libcurl should see it: spaces, which browsers accept, are
// sent percent-encoded. A NUL would end the text libcurl reads early and
// fetch another URL than the one given: such a URL is refused.
Url parseUrl(const std::string& text) {
  if (text.find('\0') != std::string::npos) return nullptr;
  Url u(curl_url());
  if (!u) return nullptr;
  unsigned flags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_URLENCODE;
  if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), flags) != CURLUE_OK) return nullptr;
  return u;
}

bool isHttpScheme(CURLU* u) {
  char* got = nullptr;
  if (curl_url_get(u, CURLUPART_SCHEME, &got, 0) != CURLUE_OK || !got) return false;
  Handle<char, curl_free> scheme(got);
  return std::strcmp(scheme.get(), "http") == 0 || std::strcmp(scheme.get(), "https") == 0;
}

}  // namespace

HttpOutcome curlDownload(std::u16string_view url, std::span<char> buffer, HttpSink& sink,
                         const modules::HttpControl& control) {
  // Declared before the session, which uses them until it is cleaned up.
  Url parsed = parseUrl(text::utf16ToUtf8(url));
  TransferLimits limits{control};
  Easy session = openSession(limits);
  if (!session || buffer.empty()) return outcome(HttpStage::SESSION);
  CURL* c = session.get();
  if (!parsed) return outcome(HttpStage::OPEN);
  // A URL of another scheme opens nothing that has an HTTP status.
  if (!isHttpScheme(parsed.get())) return outcome(HttpStage::STATUS);
  curl_easy_setopt(c, CURLOPT_CURLU, parsed.get());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  HeadWatch watch(limits);
  watch.following = true;
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &watch);
  Download d{c, buffer, sink};
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onDownloadBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &d);

  CURLcode rc = curlPerform(c);
  long status = responseCode(c);
  if (d.sinkFailed) return outcome(HttpStage::SINK);
  if (watch.badLength) return outcome(HttpStage::TRANSFER);
  if (d.refused) return outcome(HttpStage::REFUSED, status);
  if (rc == CURLE_OK) {
    if (status == 0) return outcome(HttpStage::STATUS);
    if (status != 200) return outcome(HttpStage::REFUSED, status);
    if (!d.opened) {  // an empty body never reached the callback
      if (!sink.open()) return outcome(HttpStage::SINK);
      d.opened = true;
    }
    if (!flushDownload(d)) return outcome(HttpStage::SINK);
    return outcome(HttpStage::DONE, status);
  }
  if (rc == CURLE_TOO_MANY_REDIRECTS) return outcome(HttpStage::REFUSED, status);
  // A server that stalls, and a transfer the program stopped, failed as
  // a connection, whatever step they were at.
  if (rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_ABORTED_BY_CALLBACK)
    return outcome(HttpStage::TRANSFER);
  if (watch.finalHead) return outcome(HttpStage::TRANSFER);
  if (rc == CURLE_WEIRD_SERVER_REPLY) return outcome(HttpStage::STATUS);
  return outcome(HttpStage::OPEN);
}

// --- upload ---------------------------------------------------------------

namespace {

struct Upload {
  CURL* curl;
  HttpSource& body;
  std::span<char> buffer;
  std::span<const char> piece;
  std::uint64_t remaining;
  bool ended = false;
  bool sourceFailed = false;
  std::string& answer;
  std::size_t answerLimit;
  bool answerStarted = false;
  bool answerFull = false;
  bool refused = false;
};

std::size_t onUploadRead(char* out, std::size_t size, std::size_t count, void* user) {
  Upload& u = *static_cast<Upload*>(user);
  std::size_t want = size * count;
  std::size_t given = 0;
  while (given < want && u.remaining > 0) {
    if (u.piece.empty()) {
      if (u.ended) break;
      std::optional<std::span<const char>> next = u.body.next(u.buffer);
      if (!next) {
        u.sourceFailed = true;
        return CURL_READFUNC_ABORT;
      }
      if (next->empty()) {
        u.ended = true;
        break;
      }
      u.piece = *next;
    }
    std::size_t n = std::min({want - given, u.piece.size()});
    if (n > u.remaining) {  // more than announced
      u.sourceFailed = true;
      return CURL_READFUNC_ABORT;
    }
    std::memcpy(out + given, u.piece.data(), n);
    u.piece = u.piece.subspan(n);
    u.remaining -= n;
    given += n;
  }
  if (given == 0 && u.remaining > 0) {  // fewer than announced
    u.sourceFailed = true;
    return CURL_READFUNC_ABORT;
  }
  return given;
}

std::size_t onUploadAnswer(char* data, std::size_t size, std::size_t count, void* user) {
  Upload& u = *static_cast<Upload*>(user);
  std::size_t length = size * count;
  if (!u.answerStarted) {
    if (responseCode(u.curl) != 200) {
      u.refused = true;
      return WRITE_STOP;
    }
    u.answerStarted = true;
  }
  std::size_t room = u.answerLimit - u.answer.size();
  u.answer.append(data, std::min(room, length));
  if (length >= room) {  // kept all there is room for; the rest is not read
    u.answerFull = true;
    return WRITE_STOP;
  }
  return length;
}

std::string postUrl(const HttpPostTarget& t) {
  std::string url = t.secure ? "https://" : "http://";
  std::string host = text::utf16ToUtf8(t.host);
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  url += host;
  url += ':';
  url += std::to_string(t.port);
  url += t.objectName.empty() ? std::string("/") : text::utf16ToUtf8(t.objectName);
  return url;
}

}  // namespace

HttpOutcome curlPost(const HttpPostTarget& target, std::span<const std::u16string> headers,
                     std::uint64_t contentLength, HttpSource& body, std::span<char> buffer,
                     std::size_t answerLimit, std::string& answer,
                     const modules::HttpControl& control) {
  answer.clear();
  // The URL, the header list and the limits outlive the session that
  // uses them.
  Url parsed = target.host.empty() ? nullptr : parseUrl(postUrl(target));
  HeaderList list;
  TransferLimits limits{control};
  Easy session = openSession(limits);
  if (!session || buffer.empty()) return outcome(HttpStage::SESSION);
  CURL* c = session.get();
  if (!parsed) return outcome(HttpStage::REQUEST);
  curl_easy_setopt(c, CURLOPT_CURLU, parsed.get());
  std::string user = text::utf16ToUtf8(target.user);
  std::string password = text::utf16ToUtf8(target.password);
  if (!user.empty()) curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
  if (!password.empty()) curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());

  auto add = [&list](const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return false;
    (void)list.release();  // now owned through `grown`
    list.reset(grown);
    return true;
  };
  for (const std::u16string& line : headers) {
    std::string text = text::utf16ToUtf8(line);
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return outcome(HttpStage::HEADER);
    if (!add(text)) return outcome(HttpStage::HEADER);
  }
  // libcurl would otherwise add these two on its own; the body is sent at
  // once, without waiting for an interim answer.
  if (!add("Expect:") || !add("Accept:")) return outcome(HttpStage::HEADER);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());

  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(contentLength));
  Upload u{c, body, buffer, {}, contentLength, false, false, answer, answerLimit};
  curl_easy_setopt(c, CURLOPT_READFUNCTION, onUploadRead);
  curl_easy_setopt(c, CURLOPT_READDATA, &u);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onUploadAnswer);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &u);
  HeadWatch watch(limits);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &watch);

  CURLcode rc = curlPerform(c);
  long status = responseCode(c);
  if (u.sourceFailed) return outcome(HttpStage::SOURCE);
  if (watch.badLength) return outcome(HttpStage::TRANSFER);
  if (u.refused) return outcome(HttpStage::REFUSED, status);
  if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && u.answerFull)) {
    if (status == 0) return outcome(HttpStage::STATUS);
    if (status != 200) return outcome(HttpStage::REFUSED, status);
    return outcome(HttpStage::DONE, status);
  }
  if (rc == CURLE_URL_MALFORMAT) return outcome(HttpStage::REQUEST);
  if (rc == CURLE_WEIRD_SERVER_REPLY && !watch.finalHead) return outcome(HttpStage::STATUS);
  return outcome(HttpStage::TRANSFER);
}

// --- one request within its bounds --------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

// How often a stalled transfer looks at the program's stop flag.
constexpr int STOP_CHECK_MS = 50;

// Bytes moved either way so far: the request, the answer's heads and
// body, the request's body.
curl_off_t bytesMoved(CURL* c) {
  long request = 0, heads = 0;
  curl_off_t down = 0, up = 0;
  curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &request);
  curl_easy_getinfo(c, CURLINFO_HEADER_SIZE, &heads);
  curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &down);
  curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &up);
  return request + heads + down + up;
}

// Whether the request's body is still going out (then the send bound
// applies, else the receive bound).
bool sendingBody(CURL* c) {
  curl_off_t total = -1, sent = 0;
  curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &total);
  curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &sent);
  return total > 0 && sent < total;
}

// The session, added to `multi` for the life of this record.
struct Attached {
  CURLM* multi;
  CURL* easy;
  bool ok;
  Attached(CURLM* m, CURL* e) : multi(m), easy(e), ok(curl_multi_add_handle(m, e) == CURLM_OK) {}
  ~Attached() {
    if (ok) curl_multi_remove_handle(multi, easy);
  }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;
};

CURLcode runWithin(CURLM* multi, CURL* easy, const TransferLimits& limits) {
  const HttpTimeouts& t = limits.control.timeouts;
  curl_off_t moved = -1;
  Clock::time_point lastMove = Clock::now();
  bool wasConnecting = true;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    if (running == 0) break;
    if (limits.control.stop && limits.control.stop->load()) return CURLE_ABORTED_BY_CALLBACK;
    // The clock starts again with every byte moved and whenever a
    // connection is made or is to be made.
    Clock::time_point now = Clock::now();
    curl_off_t nowMoved = bytesMoved(easy);
    if (nowMoved != moved || limits.connecting != wasConnecting) {
      moved = nowMoved;
      wasConnecting = limits.connecting;
      lastMove = now;
    }
    int bound = limits.connecting ? t.connectMs : sendingBody(easy) ? t.sendMs : t.receiveMs;
    auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastMove).count();
    if (idle >= bound) return CURLE_OPERATION_TIMEDOUT;
    int waitMs = static_cast<int>(std::min<long long>(STOP_CHECK_MS, bound - idle));
    if (curl_multi_poll(multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  }
  CURLcode result = CURLE_RECV_ERROR;
  int left = 0;
  while (CURLMsg* m = curl_multi_info_read(multi, &left))
    if (m->msg == CURLMSG_DONE && m->easy_handle == easy) result = m->data.result;
  return result;
}

}  // namespace

CURLcode curlTransfer(CURL* session) {
  char* data = nullptr;
  curl_easy_getinfo(session, CURLINFO_PRIVATE, &data);
  const auto* limits = reinterpret_cast<const TransferLimits*>(data);
  if (!limits) return curl_easy_perform(session);
  Multi multi(curl_multi_init());
  if (!multi) return CURLE_OUT_OF_MEMORY;
  Attached attached(multi.get(), session);
  if (!attached.ok) return CURLE_OUT_OF_MEMORY;
  return runWithin(multi.get(), session, *limits);
}

}  // namespace tav::platform
