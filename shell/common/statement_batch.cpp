#include "shell/common/statement_batch.h"

#include <string_view>

namespace tav::shell {

std::u16string buildStatementBatch(std::span<const std::u16string> statements, bool reportErrors) {
  // A statement that does not even parse fails the whole batch before
  // anything ran; the shell then runs the statements one by one.
  constexpr std::u16string_view kOpen = kBatchOpen;
  const std::u16string_view close = reportErrors ? kBatchCloseReporting : kBatchClose;
  // The completion value would otherwise be handed back to the host.
  constexpr std::u16string_view kTail = u"void 0;";
  std::size_t size = kTail.size();
  for (const std::u16string& s : statements) size += kOpen.size() + s.size() + close.size();
  std::u16string out;
  out.reserve(size);
  for (const std::u16string& s : statements) out.append(kOpen).append(s).append(close);
  out.append(kTail);
  return out;
}

}  // namespace tav::shell
