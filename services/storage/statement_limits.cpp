#include "services/storage/statement_limits.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/log.h"

namespace tav {

namespace {

// A setting of plain decimal digits; anything else keeps the default, and
// says so in the log.
std::uint64_t setting(const char* name, std::uint64_t fallback, std::string_view unit) {
  const char* value = std::getenv(name);
  if (!value || !*value) return fallback;
  std::string_view text(value);
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec == std::errc() && end == text.data() + text.size()) return n;
  platform::logFailure("Storage", name,
                       "\"" + std::string(text) + "\" is not a number of " + std::string(unit) +
                           "; " + std::to_string(fallback) + " is used");
  return fallback;
}

}  // namespace

const StatementLimits& statementLimits() {
  static const StatementLimits limits = [] {
    StatementLimits l;
    std::uint64_t ms = setting("TAVRINE_STORAGE_TIME_LIMIT",
                               static_cast<std::uint64_t>(DEFAULT_STATEMENT_TIME.count()),
                               "milliseconds");
    // A day and more is as good as none, and keeps the deadline's
    // arithmetic far from overflow.
    constexpr std::uint64_t DAY = 24ull * 3600 * 1000;
    l.time = std::chrono::milliseconds(ms < DAY ? static_cast<std::int64_t>(ms) : 0);
    std::uint64_t bytes = setting("TAVRINE_STORAGE_ANSWER_LIMIT", DEFAULT_ANSWER_BYTES, "bytes");
    l.answerBytes = bytes < (std::uint64_t{1} << 48) ? static_cast<std::size_t>(bytes) : 0;
    return l;
  }();
  return limits;
}

}  // namespace tav
