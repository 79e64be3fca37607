// HTTP client for the file transfers: a GET streamed into a receiver, and
// a POST whose body is streamed from a source. Requests carry the agent
// name "Tavrine", use the system's proxy settings and verify TLS against
// the system's certificates. Linux uses libcurl, Windows WinINet.
//
// Neither call keeps anything between calls: each opens and closes its own
// session. Both return once the transfer has ended. On Linux the transfer
// runs on a thread of its own while the calling (main) thread keeps its
// event loop turning, so the window redraws and can be closed meanwhile;
// a close ends the transfer. The sink and the source are then called on
// that thread, never at the same time as the caller. On Windows the call
// blocks.
//
// A server that stops answering cannot hold a transfer for ever: both
// platforms bound the connection and every wait to send or to receive
// (HttpTimeouts), and a bound that is reached fails the transfer as a
// broken connection (TRANSFER), whatever step it was at.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tav::platform {

// Where a transfer stopped. Each value names the step that failed, so the
// caller can tell its own error codes apart.
enum class HttpStage {
  DONE,      // the server answered 200 and everything was passed on
  SESSION,   // the HTTP library could not be started
  OPEN,      // the URL could not be opened or addressed; no answer came
  REQUEST,   // the request could not be prepared (POST: host or object name refused)
  HEADER,    // a request header was refused
  TRANSFER,  // the connection or the transfer failed after it began, or stalled
  STATUS,    // an answer came but no HTTP status could be read from it
  REFUSED,   // the server answered with a status other than 200
  SINK,      // the receiver refused the answer's bytes
  SOURCE,    // the body's source could not be read
};

// How long a transfer may wait, in milliseconds: for the connection to be
// made (name lookup and TLS handshake included), and for the next byte of
// the request to be taken or of the answer to arrive. The defaults are
// WinINet's own (Internet Explorer's client network settings), set
// explicitly on Windows as well so that the bound never rests on a
// platform's defaults.
struct HttpTimeouts {
  int connectMs;
  int sendMs;
  int receiveMs;
};
inline constexpr int HTTP_CONNECT_TIMEOUT_MS = 60000;
inline constexpr int HTTP_SEND_TIMEOUT_MS = 30000;
inline constexpr int HTTP_RECEIVE_TIMEOUT_MS = 30000;

// The bounds in force: the defaults above. Test builds take
// TAVRINE_TEST_HTTP_TIMEOUTS="connect,send,receive" (milliseconds, each
// from 1 to 86400000) from the environment instead when it is valid.
HttpTimeouts httpTimeouts();

struct HttpOutcome {
  HttpStage stage = HttpStage::DONE;
  int status = 0;  // the status read from the server, 0 when none was
};

// Takes a download's bytes. open() is called once, after a 200 status has
// been read and before the first bytes (also when there are none).
class HttpSink {
 public:
  virtual bool open() = 0;
  virtual bool write(const char* bytes, std::size_t count) = 0;

 protected:
  ~HttpSink() = default;
};

// Gives a POST body piece by piece.
class HttpSource {
 public:
  // The next piece: a view into `buffer` or into storage of the source's
  // own, valid until the next call; empty at the end; nothing when the
  // source cannot be read.
  virtual std::optional<std::span<const char>> next(std::span<char> buffer) = 0;

 protected:
  ~HttpSource() = default;
};

// GET `url` (redirects followed) and pass the answer's bytes to `sink`
// through `buffer`, in pieces of at most the buffer's size.
HttpOutcome httpDownload(std::u16string_view url, std::span<char> buffer, HttpSink& sink);

// Where a POST goes, already taken apart.
struct HttpPostTarget {
  bool secure = false;  // TLS
  std::u16string host;  // IPv6 addresses without brackets
  std::uint16_t port = 80;
  std::u16string user;        // empty: none
  std::u16string password;    // empty: none
  std::u16string objectName;  // path and query, "/" first; may be empty
};

// POST to `target` with the given header lines, in this order, and a body
// of exactly `contentLength` bytes taken from `body` through `buffer`
// (a source that gives more or fewer bytes fails the transfer). With a 200
// status, up to `answerLimit` bytes of the server's answer are kept in
// `answer`. libcurl does not follow a redirect of the POST (the body is
// streamed once, so a redirect's status is the answer); WinINet applies
// its own redirect handling.
HttpOutcome httpPost(const HttpPostTarget& target, std::span<const std::u16string> headers,
                     std::uint64_t contentLength, HttpSource& body, std::span<char> buffer,
                     std::size_t answerLimit, std::string& answer);

}  // namespace tav::platform
