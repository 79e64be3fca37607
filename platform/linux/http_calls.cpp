// HTTP transfers through the libcurl module (platform/linux/modules.h).
// Without it a transfer fails as when the library cannot be started.
//
// Called on the main thread, a transfer runs on a thread of its own while
// the main loop goes on dispatching: the window draws, takes input and
// can be closed meanwhile, as during a modal dialog. The call still
// returns once, when the transfer has ended; a main loop that ends (the
// window closed) stops the transfer first.
#include <atomic>
#include <system_error>
#include <thread>

#include "platform/http.h"
#include "platform/linux/modules.h"
#include "platform/main_loop.h"
#include "platform/thread_name.h"

namespace tav::platform {

namespace {

template <class Transfer>
HttpOutcome runBesideMainLoop(Transfer transfer) {
  std::atomic<bool> stop{false};
  modules::HttpControl control{httpTimeouts(), &stop};
  if (!onMainThread()) return transfer(control);
  std::atomic<bool> done{false};
  HttpOutcome outcome;
  std::thread worker;
  try {
    worker = std::thread([&] {
      setThreadName("HTTP Transfer");
      outcome = transfer(control);
      done.store(true);
      mainLoopWake();
    });
  } catch (const std::system_error&) {
    return transfer(control);  // no thread to be had: the transfer blocks
  }
  if (!mainLoopWaitFor(done)) stop.store(true);
  worker.join();
  return outcome;
}

}  // namespace

HttpOutcome httpDownload(std::u16string_view url, std::span<char> buffer, HttpSink& sink) {
  const modules::Http* http = modules::http();
  if (!http) return {HttpStage::SESSION, 0};
  return runBesideMainLoop([&](const modules::HttpControl& control) {
    return http->curlDownload(url, buffer, sink, control);
  });
}

HttpOutcome httpPost(const HttpPostTarget& target, std::span<const std::u16string> headers,
                     std::uint64_t contentLength, HttpSource& body, std::span<char> buffer,
                     std::size_t answerLimit, std::string& answer) {
  const modules::Http* http = modules::http();
  if (!http) return {HttpStage::SESSION, 0};
  return runBesideMainLoop([&](const modules::HttpControl& control) {
    return http->curlPost(target, headers, contentLength, body, buffer, answerLimit, answer,
                          control);
  });
}

}  // namespace tav::platform
