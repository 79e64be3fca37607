// HTTP transfers through the libcurl module (platform/linux/modules.h).
// Without it a transfer fails as when the library cannot be started.
#include "platform/http.h"
#include "platform/linux/modules.h"

namespace tav::platform {

HttpOutcome httpDownload(std::u16string_view url, std::span<char> buffer, HttpSink& sink) {
  const modules::Http* http = modules::http();
  return http ? http->download(url, buffer, sink) : HttpOutcome{HttpStage::SESSION, 0};
}

HttpOutcome httpPost(const HttpPostTarget& target, std::span<const std::u16string> headers,
                     std::uint64_t contentLength, HttpSource& body, std::span<char> buffer,
                     std::size_t answerLimit, std::string& answer) {
  const modules::Http* http = modules::http();
  return http ? http->post(target, headers, contentLength, body, buffer, answerLimit, answer)
              : HttpOutcome{HttpStage::SESSION, 0};
}

}  // namespace tav::platform
