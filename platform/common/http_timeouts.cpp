#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/http.h"

namespace tav::platform {

namespace {

#ifdef TAVRINE_FAULT_INJECTION
constexpr int LONGEST_BOUND_MS = 86400000;

// "connect,send,receive" in milliseconds; nothing unless all three are
// decimal numbers from 1 to a day.
std::optional<HttpTimeouts> parseTimeouts(std::string_view text) {
  int values[3] = {};
  for (int i = 0; i < 3; ++i) {
    std::size_t end = text.find(',');
    std::string_view part = text.substr(0, end);
    if (part.empty() || part.size() > 8) return std::nullopt;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > LONGEST_BOUND_MS) return std::nullopt;
    values[i] = value;
    if ((i < 2) != (end != std::string_view::npos)) return std::nullopt;
    if (end != std::string_view::npos) text.remove_prefix(end + 1);
  }
  return HttpTimeouts{values[0], values[1], values[2]};
}
#endif

}  // namespace

HttpTimeouts httpTimeouts() {
#ifdef TAVRINE_FAULT_INJECTION
  // Read on every transfer, so that a test can shorten the bounds and
  // meet them against a real server in a fraction of a second.
  if (const char* test = std::getenv("TAVRINE_TEST_HTTP_TIMEOUTS"))
    if (std::optional<HttpTimeouts> t = parseTimeouts(test)) return *t;
#endif
  return {HTTP_CONNECT_TIMEOUT_MS, HTTP_SEND_TIMEOUT_MS, HTTP_RECEIVE_TIMEOUT_MS};
}

}  // namespace tav::platform
