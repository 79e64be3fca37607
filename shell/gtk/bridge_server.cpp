#include "shell/gtk/bridge_server.h"

#include <glib-unix.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "bridge/service_registry.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/main_loop.h"
#include "shell/gtk/call_texts.h"
#include "shell/webext/protocol.h"
#include "shell/webext/shared_area.h"
#include "text/ascii.h"

namespace tav::gtkshell {

namespace {

// A frame on its way out; `sent` counts header and payload together.
struct Outgoing {
  std::uint32_t header[2];
  std::string payload;
  std::size_t sent = 0;
};
// How long a connection may take to authenticate.
constexpr guint HELLO_LIMIT_SECONDS = 5;
// How long a frame may take to come whole once part of it has; the main
// loop goes on meanwhile. Connections are read without blocking, so a
// peer that stops halfway holds up nothing but itself, and is closed.
constexpr gint64 FRAME_LIMIT_US = 10 * G_USEC_PER_SEC;
// While a call is being served the main loop does not run: waiting inside
// it for the call's web process (the end of a statement run at once), the
// host gives the web process this long for each frame. One that stops
// halfway through a frame loses its connection, and the call goes on
// without it; one that sends nothing may be busy, or may wait for this
// process (a dialog of the page's), so the main loop runs from then on
// until the statement has ended.
constexpr gint64 IN_CALL_LIMIT_US = 5 * G_USEC_PER_SEC;

gint64 inCallLimitUs() {
#ifdef TAVRINE_FAULT_INJECTION
  // Tests shorten the bound to meet it with a statement that is merely slow.
  static const gint64 test = [] {
    const char* ms = g_getenv("TAVRINE_TEST_IN_CALL_MS");
    return ms ? g_ascii_strtoll(ms, nullptr, 10) * 1000 : 0;
  }();
  if (test > 0) return test;
#endif
  return IN_CALL_LIMIT_US;
}

using platform::Fd;

struct Connection {
  Fd fd;
  wire::FrameReader in;
  guint watch = 0;
  guint outWatch = 0;
  guint helloTimer = 0;
  // The frame clock: runs while the reader holds part of a frame.
  guint frameTimer = 0;
  gint64 frameBegun = 0;
  bool authenticated = false;
  bool broken = false;
  // Statements run at once whose end has not come yet; they nest (a
  // statement's call may run another), so an end is the latest one's.
  std::size_t evalsOpen = 0;
  // While a wait for a late statement's end runs the main loop: how many
  // calls were open then (0: no such wait).
  std::size_t lateDepth = 0;
  guint lateWatch = 0;
  // When the last call served from the main loop was answered, and whether
  // the calls come one soon after another.
  gint64 answeredAt = 0;
  bool callsInARow = false;
  // Where the web process writes its calls' large texts.
  wire::SharedArea area;
  // Frames not yet taken by the socket, in order. Posted statements wait
  // here while the web process is busy; the frames of a call's answer
  // go behind them.
  std::deque<Outgoing> out;
};

struct Server {
  Fd listenFd;
  guint listenWatch = 0;
  std::string folder, socketPath;
  // One token per web process started, each good for one hello.
  std::vector<std::string> tokens;
  BridgeEndpoint lastHello;
  std::vector<std::shared_ptr<Connection>> connections;
  // The connections whose calls are being served, innermost last.
  std::vector<std::shared_ptr<Connection>> calls;
  // The connection whose web process last said it shows the view's top
  // document with the bridge.
  std::shared_ptr<Connection> page;
  unsigned long postsAnswered = 0;
  void (*callServed)() = nullptr;
  // Kept between calls, so that a large call is read and converted into
  // memory the last one touched; a frame or call served while another is
  // (a nested loop) takes its own.
  wire::Frame frame;
  bool frameInUse = false;
  std::vector<wire::CallArgView> callArgs;
  CallTexts callTexts;
};
Server g_server;

// Past this a kept buffer is let go after its call: one huge call should
// not hold its memory for the rest of the run.
constexpr std::size_t KEEP_BYTES = std::size_t{64} << 20;

void trimKept() {
  if (!g_server.calls.empty()) return;
  if (g_server.frame.payload.capacity() > KEEP_BYTES) std::string().swap(g_server.frame.payload);
  for (std::u16string& units : g_server.callTexts.units)
    if (units.capacity() * sizeof(char16_t) > KEEP_BYTES) std::u16string().swap(units);
}

void closeConnection(const std::shared_ptr<Connection>& c) {
  if (c->watch) g_source_remove(c->watch);
  c->watch = 0;
  if (c->outWatch) g_source_remove(c->outWatch);
  c->outWatch = 0;
  c->out.clear();
  if (g_server.page == c) g_server.page.reset();
  if (c->helloTimer) g_source_remove(c->helloTimer);
  c->helloTimer = 0;
  if (c->frameTimer) g_source_remove(c->frameTimer);
  c->frameTimer = 0;
  c->fd.reset();
  c->area.reset();
  c->broken = true;
  std::erase(g_server.connections, c);
}

// A connection broken while one of its calls is on the stack is closed
// once that call has unwound.
void markBroken(const std::shared_ptr<Connection>& c) {
  c->broken = true;
  for (const auto& open : g_server.calls)
    if (open == c) return;
  closeConnection(c);
}

bool tokensEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string failureMessage(HResult hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  const char* name = hresultName(hr);
  return name ? std::string(name) + " (" + code + ")" : std::string(code);
}

void serveFrame(const std::shared_ptr<Connection>& c, const wire::Frame& frame);
bool sendQueued(const std::shared_ptr<Connection>& c);

std::shared_ptr<Connection> findConnection(int fd) {
  for (const auto& c : g_server.connections)
    if (c->fd.get() == fd) return c;
  return nullptr;
}

gboolean onWritable(gint fd, GIOCondition, gpointer) {
  std::shared_ptr<Connection> c = findConnection(fd);
  if (!c) return G_SOURCE_REMOVE;
  c->outWatch = 0;  // sendQueued arms a new one when the socket is full again
  if (!sendQueued(c)) markBroken(c);
  return G_SOURCE_REMOVE;
}

// Writes queued frames until the socket is full, and the rest when it can
// take more: the host never waits on a web process that is not reading.
bool sendQueued(const std::shared_ptr<Connection>& c) {
  constexpr int MAX_FRAMES = 16;
  while (!c->out.empty()) {
    iovec iov[2 * MAX_FRAMES];
    int count = 0;
    for (auto it = c->out.begin(); it != c->out.end() && count < 2 * MAX_FRAMES; ++it) {
      std::size_t sent = it->sent;
      if (sent < sizeof it->header)
        iov[count++] = {reinterpret_cast<char*>(it->header) + sent, sizeof it->header - sent};
      std::size_t payloadSent = sent > sizeof it->header ? sent - sizeof it->header : 0;
      if (payloadSent < it->payload.size())
        iov[count++] = {it->payload.data() + payloadSent, it->payload.size() - payloadSent};
    }
    msghdr message{};
    message.msg_iov = iov;
    message.msg_iovlen = static_cast<std::size_t>(count);
    ssize_t n = ::sendmsg(c->fd.get(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!c->outWatch) c->outWatch = g_unix_fd_add(c->fd.get(), G_IO_OUT, onWritable, nullptr);
        return true;
      }
      return false;
    }
    auto left = static_cast<std::size_t>(n);
    while (left > 0) {
      Outgoing& front = c->out.front();
      std::size_t rest = sizeof front.header + front.payload.size() - front.sent;
      if (left < rest) {
        front.sent += left;
        break;
      }
      left -= rest;
      c->out.pop_front();
    }
  }
  if (c->outWatch) g_source_remove(c->outWatch);
  c->outWatch = 0;
  return true;
}

void queueFrame(const std::shared_ptr<Connection>& c, std::uint32_t type, std::string payload) {
  Outgoing& o = c->out.emplace_back();
  o.header[0] = type;
  o.header[1] = static_cast<std::uint32_t>(payload.size());
  o.payload = std::move(payload);
}

void serveCall(const std::shared_ptr<Connection>& c, const wire::Frame& frame) {
  // The kept buffers, unless the call being served (this one is nested
  // in it) still reads them.
  bool kept = g_server.calls.empty();
  std::vector<wire::CallArgView> ownArgs;
  CallTexts ownTexts;
  std::vector<wire::CallArgView>& wireArgs = kept ? g_server.callArgs : ownArgs;
  CallTexts& texts = kept ? g_server.callTexts : ownTexts;
  if (!wire::decodeCall(frame.payload, wireArgs) || !wire::resolveShared(wireArgs, c->area)) {
    markBroken(c);
    return;
  }
  convertCall(wireArgs, texts);
  std::span<const CallArgument> args = texts.args;
  ResultSlot slot;
  g_server.calls.push_back(c);
  HResult hr = invokeCutTavrineExec(args, &slot);
  // Still in the call: what it posted goes out with its answer.
  if (!c->broken && g_server.callServed) g_server.callServed();
  g_server.calls.pop_back();
  // The web process lets such an area go once its outermost call is
  // answered, as this one is: the next large call brings another.
  if (g_server.calls.empty() && c->area.size() > wire::KEEP_SHARED_BYTES) c->area.reset();
  if (c->broken) {
    markBroken(c);
    return;
  }
  wire::CallResult result;
  result.hr = hr;
  result.hasValue = slot.has_value();
  result.value = slot.value_or(0);
  if (!succeeded(hr)) result.message = failureMessage(hr);
  queueFrame(c, wire::FRAME_RESULT, wire::encodeResult(result));
  if (!sendQueued(c)) markBroken(c);
}

// Spends the token when it is one handed out and not used yet.
bool spendToken(std::string_view token) {
  auto match = g_server.tokens.end();
  for (auto it = g_server.tokens.begin(); it != g_server.tokens.end(); ++it)
    if (tokensEqual(token, *it)) match = it;
  if (match == g_server.tokens.end()) return false;
  g_server.lastHello = {g_server.socketPath, *match};
  g_server.tokens.erase(match);
  return true;
}

void serveFrame(const std::shared_ptr<Connection>& c, const wire::Frame& frame) {
  if (!c->authenticated) {
    if (frame.type == wire::FRAME_HELLO && spendToken(frame.payload)) {
      c->authenticated = true;
      g_source_remove(c->helloTimer);
      c->helloTimer = 0;
    } else {
      markBroken(c);
    }
    return;
  }
  switch (frame.type) {
    case wire::FRAME_CALL: serveCall(c, frame); break;
    case wire::FRAME_PAGE: {
      wire::PageNotice notice;
      if (!wire::decodePage(frame.payload, notice)) {
        markBroken(c);
        return;
      }
      // A top document without the bridge (another origin) gets the
      // statements the way it did before the bridge existed.
      if (notice.admitted)
        g_server.page = c;
      else
        g_server.page.reset();
      break;
    }
    case wire::FRAME_POST_DONE: ++g_server.postsAnswered; break;
    // The end of a statement whose wait went on in the main loop.
    case wire::FRAME_EVAL_DONE:
      if (c->evalsOpen) --c->evalsOpen;
      break;
    case wire::FRAME_SHARE: {
      std::size_t size = 0;
      if (!wire::decodeArea(frame.payload, size) || !c->area.adopt(c->in.takeDescriptor(), size))
        markBroken(c);
      break;
    }
    default: break;  // anything else out of turn is ignored
  }
}

// Pages often make calls in a row; the next one usually comes soon after
// the last answer. Waiting for it here saves a round through the main loop
// per call and, more costly, the wake-up of a sleeping host: a loop of
// synchronous calls sends the next within microseconds.
constexpr gint64 NEXT_CALL_WAIT_US = 40;
// A page whose next call comes from the callback that the last answer
// posted sends it once that callback has run: the wait is longer once calls
// have come that way.
constexpr gint64 CALLS_IN_A_ROW_WAIT_US = 250;
// The rest of the main loop gets its turn at least this often.
constexpr gint64 SERVE_SLICE_US = 4000;

bool nextFrameSoon(Connection& c) {
  gint64 end = g_get_monotonic_time() +
               (c.callsInARow ? CALLS_IN_A_ROW_WAIT_US : NEXT_CALL_WAIT_US);
  do {
    if (c.in.takeWaiting(c.fd.get())) return true;
  } while (g_get_monotonic_time() < end);
  c.callsInARow = false;
  return false;
}

gboolean onFrameLimit(gpointer data);

void watchFrameTime(const std::shared_ptr<Connection>& c) {
  if (!c->in.inFrame()) {
    c->frameBegun = 0;
    if (c->frameTimer) g_source_remove(c->frameTimer);
    c->frameTimer = 0;
    return;
  }
  gint64 now = g_get_monotonic_time();
  if (!c->frameBegun) c->frameBegun = now;
  if (!c->frameTimer) {
    gint64 left = std::max<gint64>(c->frameBegun + FRAME_LIMIT_US - now, 0);
    c->frameTimer = g_timeout_add(static_cast<guint>((left + 999) / 1000), onFrameLimit,
                                  GINT_TO_POINTER(c->fd.get()));
  }
}

// Serves the frames that have come whole, and keeps what came of the
// next. False when the connection has ended or sent what cannot be read.
bool serveWaiting(const std::shared_ptr<Connection>& c) {
  int fd = c->fd.get();
  wire::Frame own;
  bool kept = !g_server.frameInUse;
  wire::Frame& frame = kept ? g_server.frame : own;
  g_server.frameInUse = true;
  struct Release {
    bool kept;
    ~Release() {
      if (!kept) return;
      g_server.frameInUse = false;
      trimKept();
    }
  } release{kept};
  gint64 now = g_get_monotonic_time(), sliceEnd = now + SERVE_SLICE_US;
  if (c->answeredAt && now - c->answeredAt < CALLS_IN_A_ROW_WAIT_US) c->callsInARow = true;
  for (;;) {
    wire::FrameReader::Taken taken = c->in.take(fd, frame);
    if (taken == wire::FrameReader::Taken::BROKEN) return false;
    if (taken == wire::FrameReader::Taken::WAITING) break;
    serveFrame(c, frame);
    if (c->broken) return true;
    if (frame.type == wire::FRAME_CALL) c->answeredAt = g_get_monotonic_time();
    // Frames read already must be served now: the socket's watch no
    // longer sees them.
    if (!c->in.holdsBytes() &&
        !(frame.type == wire::FRAME_CALL && g_get_monotonic_time() < sliceEnd && nextFrameSoon(*c)))
      break;
  }
  watchFrameTime(c);
  return true;
}

gboolean onReadable(gint fd, GIOCondition, gpointer) {
  std::shared_ptr<Connection> c = findConnection(fd);
  if (!c) return G_SOURCE_REMOVE;
  // A broken connection whose call is still on the stack is not read.
  if (c->broken || !serveWaiting(c)) {
    c->watch = 0;  // removed by returning
    markBroken(c);
    return G_SOURCE_REMOVE;
  }
  return c->watch == 0 ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

gboolean onFrameLimit(gpointer data) {
  std::shared_ptr<Connection> c = findConnection(GPOINTER_TO_INT(data));
  if (!c) return G_SOURCE_REMOVE;
  c->frameTimer = 0;
  // What came while the main loop was busy elsewhere is in time: only a
  // frame still not whole counts against the peer.
  if (c->broken || !serveWaiting(c) ||
      (c->frameBegun && g_get_monotonic_time() - c->frameBegun >= FRAME_LIMIT_US))
    markBroken(c);
  return G_SOURCE_REMOVE;
}

pid_t parentOf(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  char* contents = nullptr;
  if (!g_file_get_contents(path, &contents, nullptr, nullptr)) return 0;
  platform::Handle<char, g_free> text(contents);
  // "pid (name) state ppid ...": the name may hold anything, so the
  // fields after it are found from its last parenthesis.
  int parent = 0;
  const char* end = std::strrchr(text.get(), ')');
  if (!end || std::sscanf(end + 1, " %*c %d", &parent) != 1) parent = 0;
  return parent;
}

// The web processes are the host's children (or further descendants when
// WebKit puts them in a sandbox), running as the same user.
bool peerStartedByHost(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  if (cred.uid != getuid()) return false;
  pid_t host = getpid();
  pid_t pid = cred.pid;
  for (int depth = 0; depth < 16 && pid > 1; ++depth) {
    pid = parentOf(pid);
    if (pid == host) return true;
  }
  return false;
}

gboolean onHelloLimit(gpointer data) {
  std::shared_ptr<Connection> c = findConnection(GPOINTER_TO_INT(data));
  if (c) {
    c->helloTimer = 0;
    markBroken(c);
  }
  return G_SOURCE_REMOVE;
}

gboolean onAccept(gint fd, GIOCondition, gpointer) {
  Fd peer(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!peer || !peerStartedByHost(peer.get())) return G_SOURCE_CONTINUE;
  auto c = std::make_shared<Connection>();
  c->fd = std::move(peer);
  c->watch = g_unix_fd_add(c->fd.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                           onReadable, nullptr);
  c->helloTimer = g_timeout_add_seconds(HELLO_LIMIT_SECONDS, onHelloLimit,
                                        GINT_TO_POINTER(c->fd.get()));
  g_server.connections.push_back(c);
  return G_SOURCE_CONTINUE;
}

std::string randomToken() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  std::string token;
  for (unsigned char b : bytes) {
    token.push_back(ascii::lowerHexDigit(b >> 4));
    token.push_back(ascii::lowerHexDigit(b));
  }
  return token;
}

enum class Awaited { FRAME, LATE, BROKEN };

// The next whole frame of a connection whose call is being served,
// writing what waits to go to it meanwhile.
Awaited awaitFrame(const std::shared_ptr<Connection>& c, wire::Frame& frame, gint64 deadline) {
  for (;;) {
    wire::FrameReader::Taken taken = c->in.take(c->fd.get(), frame);
    if (taken == wire::FrameReader::Taken::FRAME) return Awaited::FRAME;
    if (taken == wire::FrameReader::Taken::BROKEN) return Awaited::BROKEN;
    if (!c->out.empty() && !sendQueued(c)) return Awaited::BROKEN;
    gint64 left = deadline - g_get_monotonic_time();
    if (left <= 0) return Awaited::LATE;
    pollfd p{c->fd.get(), static_cast<short>(c->out.empty() ? POLLIN : POLLIN | POLLOUT), 0};
    if (::poll(&p, 1, static_cast<int>((left + 999) / 1000)) < 0 && errno != EINTR)
      return Awaited::BROKEN;
  }
}

// The connection's own watch is the source being dispatched while its
// call is served, and GLib does not dispatch a source inside itself: a
// wait in the main loop reads the connection through a watch of its own.
gboolean onLateReadable(gint fd, GIOCondition, gpointer) {
  std::shared_ptr<Connection> c = findConnection(fd);
  if (!c) return G_SOURCE_REMOVE;
  if (c->broken || !serveWaiting(c)) {
    c->lateWatch = 0;
    markBroken(c);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

// Waits in the main loop until fewer than `mine` statements are open (the
// late one has ended), serving the connection's frames meanwhile. A call
// the late statement makes may be late in turn; but another late
// statement outside such a call (the window closing meanwhile, say) is
// not waited for: the web process is not getting on.
void awaitLateStatement(const std::shared_ptr<Connection>& c, std::size_t mine) {
  if (c->lateDepth && g_server.calls.size() <= c->lateDepth) {
    c->broken = true;
    return;
  }
  std::size_t outerDepth = c->lateDepth;
  guint outerWatch = c->lateWatch;
  c->lateDepth = g_server.calls.size();
  c->lateWatch = g_unix_fd_add(c->fd.get(),
                               static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                               onLateReadable, nullptr);
  while (!c->broken && c->evalsOpen >= mine && !platform::mainLoopEnding())
    platform::mainLoopIterate(true);
  if (c->lateWatch) g_source_remove(c->lateWatch);
  c->lateWatch = outerWatch;
  c->lateDepth = outerDepth;
}

}  // namespace

bool bridgeStart(BridgeEndpoint& endpoint) {
  // g_dir_make_tmp makes the folder accessible to its owner only; the
  // runtime folder is preferred, as it is per user and in memory.
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  std::string pattern = "tavrine-XXXXXX";
  if (runtime && g_file_test(runtime, G_FILE_TEST_IS_DIR)) {
    std::string templ = std::string(runtime) + "/" + pattern;
    if (g_mkdtemp_full(templ.data(), 0700)) g_server.folder = templ;
  }
  if (g_server.folder.empty()) {
    GError* error = nullptr;
    platform::Handle<char, g_free> made(g_dir_make_tmp(pattern.c_str(), &error));
    if (!made) platform::logFailure("bridge folder", pattern, error ? error->message : "not made");
    g_clear_error(&error);
    if (!made) return false;
    g_server.folder = made.get();
  }
  g_server.socketPath = g_server.folder + "/bridge";

  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (g_server.socketPath.size() >= sizeof addr.sun_path) {
    platform::logFailure("bridge socket", g_server.socketPath, "path too long for a socket");
    return false;
  }
  std::memcpy(addr.sun_path, g_server.socketPath.c_str(), g_server.socketPath.size() + 1);
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd.get(), 8) != 0) {
    platform::logFailure("bridge socket", g_server.socketPath, g_strerror(errno));
    return false;
  }
  ::chmod(g_server.socketPath.c_str(), 0600);
  g_server.listenFd = std::move(fd);
  g_server.listenWatch = g_unix_fd_add(g_server.listenFd.get(), G_IO_IN, onAccept, nullptr);
  endpoint.socketPath = g_server.socketPath;
  return true;
}

std::string bridgeIssueToken() {
  std::string token = randomToken();
  if (!token.empty()) g_server.tokens.push_back(token);
  return token;
}

BridgeEndpoint bridgeLastHello() { return g_server.lastHello; }

void bridgeStop() {
  while (!g_server.connections.empty()) closeConnection(g_server.connections.back());
  if (g_server.listenWatch) g_source_remove(g_server.listenWatch);
  g_server.listenWatch = 0;
  g_server.listenFd.reset();
  if (!g_server.socketPath.empty()) g_unlink(g_server.socketPath.c_str());
  if (!g_server.folder.empty()) g_rmdir(g_server.folder.c_str());
  g_server.socketPath.clear();
  g_server.folder.clear();
  g_server.tokens.clear();
}

bool bridgeInCall() { return !g_server.calls.empty(); }

void bridgeRunInCall(std::string_view statement) {
  if (g_server.calls.empty()) return;
  std::shared_ptr<Connection> c = g_server.calls.back();
  if (c->broken) return;
  std::size_t mine = ++c->evalsOpen;
  queueFrame(c, wire::FRAME_EVAL, std::string(statement));
  if (!sendQueued(c)) {
    c->broken = true;
    return;
  }
  wire::Frame frame;
  for (;;) {
    switch (awaitFrame(c, frame, g_get_monotonic_time() + inCallLimitUs())) {
      case Awaited::FRAME: break;
      case Awaited::BROKEN: c->broken = true; return;
      case Awaited::LATE:
        if (c->in.inFrame())
          c->broken = true;
        else
          awaitLateStatement(c, mine);
        return;
    }
    if (frame.type == wire::FRAME_EVAL_DONE) {
      --c->evalsOpen;
      return;
    }
    serveFrame(c, frame);
    if (c->broken) return;
  }
}

bool bridgeHasPage() { return g_server.page && !g_server.page->broken; }

bool bridgePost(std::string payload) {
  if (!bridgeHasPage()) return false;
  std::shared_ptr<Connection> c = g_server.page;
  // Within a call of the page's, a small post goes with the call's answer
  // (or the next statement run at once), in one write.
  constexpr std::size_t WITH_ANSWER = std::size_t{1} << 16;
  bool withAnswer = payload.size() < WITH_ANSWER &&
                    std::find(g_server.calls.begin(), g_server.calls.end(), c) !=
                        g_server.calls.end();
  queueFrame(c, wire::FRAME_POST, std::move(payload));
  if (!withAnswer && !sendQueued(c)) markBroken(c);
  return true;
}

unsigned long bridgePostsAnswered() { return g_server.postsAnswered; }

void bridgeOnCallServed(void (*hook)()) { g_server.callServed = hook; }

}  // namespace tav::gtkshell
