#include "platform/memory_advice.h"

#include <sys/mman.h>

#include <cstdint>

namespace tav::platform {

void adviseLargeBlock(void* data, std::size_t size) {
  // Only whole large pages inside the block can be backed so; smaller
  // blocks gain nothing.
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  auto begin = reinterpret_cast<std::uintptr_t>(data);
  std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  std::uintptr_t last = (begin + size) & ~(kLargePage - 1);
  if (last <= first) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace tav::platform
