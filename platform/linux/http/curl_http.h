// The HTTP module's transfers (platform/linux/modules.h): those of
// platform/http.h, within the bounds and stop flag the program hands in.
#pragma once
#include "platform/linux/modules.h"

namespace tav::platform {

HttpOutcome curlDownload(std::u16string_view url, std::span<char> buffer, HttpSink& sink,
                         const modules::HttpControl& control);
HttpOutcome curlPost(const HttpPostTarget& target, std::span<const std::u16string> headers,
                     std::uint64_t contentLength, HttpSource& body, std::span<char> buffer,
                     std::size_t answerLimit, std::string& answer,
                     const modules::HttpControl& control);

}  // namespace tav::platform
