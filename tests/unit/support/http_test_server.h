// An HTTP/1.1 server on 127.0.0.1 in a thread of the test, taking one
// connection at a time, for answers an ordinary server never gives:
//
//   GET  /bytes/<n>   200 with Content-Length n and n bytes of testBytes()
//   GET  /cut/<n>     200 announcing 2n bytes; n are sent, then it closes
//   POST /cut/<n>     n bytes of the body are read, then it closes unanswered
//   POST /ok          the body is read whole; 200 with the body "ok"
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace tav::test {

// n bytes that differ from any shorter or shifted copy of themselves.
std::string testBytes(std::size_t n);

class HttpTestServer {
 public:
  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  bool listening() const { return listener_ != NO_SOCKET; }
  std::string url(std::string_view path) const;
  // Body bytes the last POST delivered before the server stopped reading.
  std::size_t bodyBytesRead() const { return bodyRead_.load(); }

 private:
#ifdef _WIN32
  using Socket = std::uintptr_t;
  static constexpr Socket NO_SOCKET = ~Socket{0};
#else
  using Socket = int;
  static constexpr Socket NO_SOCKET = -1;
#endif
  void serve();
  void answer(Socket connection);

  Socket listener_ = NO_SOCKET;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> bodyRead_{0};
  std::thread thread_;
};

}  // namespace tav::test
