#include "shell/common/statement_batch.h"

#include <string_view>

namespace tav::shell {

std::u16string buildStatementBatch(std::span<const std::u16string> statements, bool reportErrors) {
  // A statement that does not even parse fails the whole batch before
  // anything ran; the shell then runs the statements one by one.
  constexpr std::u16string_view OPEN = BATCH_OPEN;
  const std::u16string_view close = reportErrors ? BATCH_CLOSE_REPORTING : BATCH_CLOSE;
  // The completion value would otherwise be handed back to the host.
  constexpr std::u16string_view TAIL = u"void 0;";
  std::size_t size = TAIL.size();
  for (const std::u16string& s : statements) size += OPEN.size() + s.size() + close.size();
  std::u16string out;
  out.reserve(size);
  for (const std::u16string& s : statements) out.append(OPEN).append(s).append(close);
  out.append(TAIL);
  return out;
}

}  // namespace tav::shell
