// Page calls over every service and action, in process, with the services
// registered as the service console registers them. The first byte picks
// the service and action (or a name no service has); the rest is the
// argument text. Everything the services touch is private to the run: a
// temporary home, the sysfs fixtures, a file size limit, and an HTTP
// server on 127.0.0.1 that every request reaches as its proxy. In the
// argument text "@P" and "@T" stand for the persistent and temporary roots'
// URLs and "@H" for the server's, so that the corpus reaches past the
// path checks whatever folder the run lives in.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "bridge/service_registry.h"
#include "platform/main_loop.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/unit/support/private_home.h"
#include "text/utf.h"
#include "tools/exec/console_host.h"

namespace {

using namespace tav;

struct Target {
  const char16_t* service;
  const char16_t* action;
};

// Dialogs wait for a person and beeps for their duration: left out.
constexpr std::array<Target, 38> TARGETS = {{
    {u"Device", u"getDeviceInfo"},
    {u"Accelerometer", u"start"},
    {u"Accelerometer", u"stop"},
    {u"Compass", u"getHeading"},
    {u"NetworkStatus", u"getConnectionInfo"},
    {u"Storage", u"openDatabase"},
    {u"Storage", u"executeSql"},
    {u"Storage", u"removeDatabase"},
    {u"Platform", u"backButtonEventOff"},
    {u"File", u"requestFileSystem"},
    {u"File", u"resolveLocalFileSystemURI"},
    {u"File", u"readEntries"},
    {u"File", u"getMetadata"},
    {u"File", u"moveTo"},
    {u"File", u"copyTo"},
    {u"File", u"remove"},
    {u"File", u"getParent"},
    {u"File", u"getFileMetadata"},
    {u"File", u"getDirectory"},
    {u"File", u"removeRecursively"},
    {u"File", u"getFile"},
    {u"File", u"readAsText"},
    {u"File", u"readAsDataURL"},
    {u"File", u"write"},
    {u"File", u"truncate"},
    {u"FileTransfer", u"download"},
    {u"FileTransfer", u"upload"},
    {u"TeskCore", u"encodeAppJsFile"},
    {u"TeskCore", u"getAppJs"},
    {u"TeskCore", u"executeAppCode"},
    {u"TeskCore", u"getFullSreenStatus"},
    {u"TeskCore", u"toggleFullSreen"},
    {u"TeskCore", u"getDeviceHash"},
    {u"Nothing", u"here"},
    // Without a window the capture requests answer at once.
    {u"Camera", u"getPicture"},
    {u"Capture", u"captureImage"},
    {u"Capture", u"captureVideo"},
    {u"Capture", u"captureAudio"},
}};

// Answers every request with a short 200 response once its head (and a
// body up to 1 MiB) has arrived.
void serve(int listener) {
  for (;;) {
    int c = accept(listener, nullptr, nullptr);
    if (c < 0) continue;
    std::string in;
    char buf[4096];
    std::size_t want = std::string::npos;
    for (;;) {
      ssize_t n = read(c, buf, sizeof buf);
      if (n <= 0) break;
      in.append(buf, static_cast<std::size_t>(n));
      std::size_t head = in.find("\r\n\r\n");
      if (head == std::string::npos) continue;
      if (want == std::string::npos) {
        want = head + 4;
        // A header line, not the request line (its URL is the fuzzer's).
        std::size_t cl = in.find("\r\nContent-Length:");
        if (cl != std::string::npos && cl < head)
          want += std::strtoul(in.c_str() + cl + 17, nullptr, 10);
      }
      if (in.size() >= want || in.size() > (1u << 20)) break;
    }
    static const char ANSWER[] =
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
    ssize_t ignored = write(c, ANSWER, sizeof ANSWER - 1);
    (void)ignored;
    close(c);
  }
}

int startServer() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(s, 16) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    std::abort();
  std::thread(serve, s).detach();
  return ntohs(a.sin_port);
}

std::string g_home;
std::u16string g_server, g_persistent, g_temporary;

// The root URL in a requestFileSystem answer: "…fullPath:'<url>'…".
std::u16string rootUrl(int kind) {
  ResultSlot result;
  std::u16string args = kind ? u"[1,0]" : u"[0,0]";
  dispatchCall(u"Root", u"File", u"requestFileSystem", args, &result);
  console::deliverPosted();
  std::u16string url;
  for (const std::u16string& s : console::takeStatements()) {
    std::size_t at = s.find(u"file:///");
    if (at != std::u16string::npos) url = s.substr(at, s.find(u'\'', at) - at);
  }
  return url;
}

std::u16string expand(std::u16string text) {
  const std::pair<std::u16string_view, const std::u16string*> marks[] = {
      {u"@P", &g_persistent}, {u"@T", &g_temporary}, {u"@H", &g_server}};
  for (const auto& [mark, value] : marks)
    for (std::size_t at = 0; (at = text.find(mark, at)) != std::u16string::npos;) {
      text.replace(at, mark.size(), *value);
      at += value->size();
    }
  return text;
}

void removeHome() {
  std::error_code ignored;
  std::filesystem::remove_all(g_home, ignored);
}

void privateWorld() {
  g_home = tav::test::makePrivateHome("tavrine-fuzz").string();
  if (g_home.empty()) std::abort();
  std::atexit(removeHome);
  setenv("TAVRINE_SYSFS_ROOT", TAVRINE_FUZZ_SYSFS, 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("NO_PROXY");
  unsetenv("no_proxy");
  std::string proxy = "http://127.0.0.1:" + std::to_string(startServer());
  g_server = text::utf8ToUtf16(proxy + "/x");
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    setenv(name, proxy.c_str(), 1);
  // A page may ask for a file of any size; the run keeps to 64 MiB (the
  // harness runs with -handle_xfsz=0 so that a refused write is an error
  // the service answers, not the end of the run).
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{64u << 20, 64u << 20};
  setrlimit(RLIMIT_FSIZE, &limit);
}

bool wellFormed(std::u16string_view s) {
  static constexpr std::u16string_view PREFIX = u"window.tavrine.callback";
  return s.substr(0, PREFIX.size()) != PREFIX || s.substr(s.size() - 2) == u");";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  privateWorld();
  platform::mainLoopInit();
  console::installConsoleHost();
  registerServices();
  // Sampling threads end before the process does, as at the console's end.
  std::atexit([] { closeServices(); });
  console::deliverPosted();
  console::takeStatements();
  g_persistent = rootUrl(1);
  g_temporary = rootUrl(0);
  if (g_persistent.empty() || g_temporary.empty()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Target& t = TARGETS[data[0] % TARGETS.size()];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::u16string args = expand(text::utf8ToUtf16(text));
  ResultSlot result;
  dispatchCall(u"Fuzz1", t.service, t.action, args, &result);
  // A sampling thread left running would allocate while libFuzzer looks
  // for leaks after an input: every input ends with the sensors stopped.
  if (t.service == std::u16string_view(u"Accelerometer"))
    dispatchCall(u"Fuzz2", u"Accelerometer", u"stop", u"[]", nullptr);
  console::deliverPosted();
  for (const std::u16string& s : console::takeStatements()) fuzz::require(wellFormed(s));
  return 0;
}
