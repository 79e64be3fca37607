// How far one executeSql may go: the time its statement may run and the
// size its row answer may reach. A statement the page wrote can loop for
// ever or return rows without end; past either limit it is stopped and
// answers the database error. Both come from the environment, read once:
// TAVRINE_STORAGE_TIME_LIMIT (milliseconds) and
// TAVRINE_STORAGE_ANSWER_LIMIT (bytes of the answer text as built, two a
// UTF-16 character); 0 takes the limit away.
#pragma once
#include <chrono>
#include <cstddef>

namespace tav {

struct StatementLimits {
  std::chrono::milliseconds time{0};  // 0: no limit
  std::size_t answerBytes = 0;        // 0: no limit
};

inline constexpr std::chrono::milliseconds DEFAULT_STATEMENT_TIME{5000};
inline constexpr std::size_t DEFAULT_ANSWER_BYTES = std::size_t{128} << 20;

// The limits this process runs with.
const StatementLimits& statementLimits();

}  // namespace tav
