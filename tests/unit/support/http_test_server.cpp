/*
 * Binds a loopback socket to a port the system picks, then answers connections one after another
 * on its own thread. The constructor sets the listener and port before it starts that thread, so
 * the loop reads them without a lock. Afterwards the stop flag and the body count, both atomic,
 * carry what changes between threads. Each request is parsed only far enough to choose an answer,
 * and the connection is closed after it.
 */
#include "tests/unit/support/http_test_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tav::test {

namespace {

#ifdef _WIN32
void closeSocket(std::uintptr_t s) { closesocket(static_cast<SOCKET>(s)); }
constexpr int SHUT_BOTH = SD_BOTH;
constexpr int SEND_FLAGS = 0;
struct WinsockStart {
  WinsockStart() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
};
#else
void closeSocket(int s) { ::close(s); }
constexpr int SHUT_BOTH = SHUT_RDWR;
// A client that gave up mid-answer must not end the test with SIGPIPE.
constexpr int SEND_FLAGS = MSG_NOSIGNAL;
#endif

template <typename Socket>
bool sendAll(Socket s, std::string_view bytes) {
  // send may take fewer bytes than offered, so the rest goes round again. The 1 MiB cap keeps the
  // length within an int.
  while (!bytes.empty()) {
    int piece = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
    auto n = ::send(s, bytes.data(), piece, SEND_FLAGS);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string head(std::size_t contentLength, std::string_view status = "200 OK") {
  return "HTTP/1.1 " + std::string(status) +
         "\r\nContent-Length: " + std::to_string(contentLength) + "\r\nConnection: close\r\n\r\n";
}

// The caller must have matched the prefix already: it is skipped by length, not compared. Parsing
// stops at the first non-digit, and no digits give 0.
std::size_t numberAfter(std::string_view text, std::string_view prefix) {
  return static_cast<std::size_t>(
      std::strtoull(std::string(text.substr(prefix.size())).c_str(), nullptr, 10));
}

}  // namespace

std::string testBytes(std::size_t n) {
  std::string out(n, '\0');
  // The seed must not be zero, or xorshift would yield zeros forever. It is fixed, so a test can
  // rebuild the bytes it expects.
  std::uint32_t x = 2463534242u;
  for (std::size_t i = 0; i < n; ++i) {  // xorshift: no period a cut could hide in
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x);
  }
  return out;
}

HttpTestServer::HttpTestServer() {
#ifdef _WIN32
  static WinsockStart started;
#endif
  Socket s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s == NO_SOCKET) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The zeroed address asks for port 0; getsockname then reads back the port assigned. On failure
  // listener_ stays NO_SOCKET and no thread starts.
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s, 8) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    closeSocket(s);
    return;
  }
  listener_ = s;
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

HttpTestServer::~HttpTestServer() {
  stopping_ = true;
  // Join before closing the listener, which the loop may still be using.
  if (thread_.joinable()) thread_.join();
  if (listener_ != NO_SOCKET) closeSocket(listener_);
}

std::string HttpTestServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpTestServer::serve() {
  while (!stopping_) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(listener_, &ready);
    // Wakes every 50 ms to see the stop flag. The set and the timeout are rebuilt each pass
    // because select may change both.
    timeval wait{0, 50000};
    if (::select(static_cast<int>(listener_ + 1), &ready, nullptr, nullptr, &wait) <= 0) continue;
    Socket connection = ::accept(listener_, nullptr, nullptr);
    if (connection == NO_SOCKET) continue;
    answer(connection);
    closeSocket(connection);
  }
}

void HttpTestServer::answer(Socket connection) {
#ifdef _WIN32
  DWORD timeout = 5000;
#else
  timeval timeout{5, 0};
#endif
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
               sizeof timeout);
  std::string request;
  char buffer[65536];
  std::size_t end;
  while ((end = request.find("\r\n\r\n")) == std::string::npos) {
    auto n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  std::string_view text(request);
  std::string_view line = text.substr(0, text.find("\r\n"));
  std::size_t space = line.find(' ');
  std::string_view method = line.substr(0, space);
  std::string_view target = line.substr(space + 1, line.find(' ', space + 1) - space - 1);

  if (method == "GET" && target.starts_with("/bytes/")) {
    std::size_t n = numberAfter(target, "/bytes/");
    sendAll(connection, head(n) + testBytes(n));
  } else if (method == "GET" && target.starts_with("/cut/")) {
    std::size_t n = numberAfter(target, "/cut/");
    sendAll(connection, head(2 * n) + testBytes(n));
    ::shutdown(connection, SHUT_BOTH);
  } else if (method == "POST") {
    bool cut = target.starts_with("/cut/");
    std::size_t at = text.find("\r\nContent-Length: ");
    std::size_t want = cut        ? numberAfter(target, "/cut/")
                       : at < end ? numberAfter(text.substr(at), "\r\nContent-Length: ")
                                  : 0;
    // Body bytes that arrived with the headers count too: with end at 100 and 150 bytes received,
    // got starts at 46.
    std::size_t got = request.size() - (end + 4);
    while (got < want) {
      auto n = ::recv(connection, buffer,
                      static_cast<int>(std::min<std::size_t>(sizeof buffer, want - got)), 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // The first read may hold more body than a cut asks for, hence the min. Storing before the
    // reply lets a client that has its "ok" read the final count.
    bodyRead_ = std::min(got, want);
    // A cut leaves body bytes unread, which makes the close a reset on the
    // client's side.
    if (!cut) sendAll(connection, head(2) + "ok");
  } else {
    sendAll(connection, head(0, "404 Not Found"));
  }
}

}  // namespace tav::test
