#include "platform/memory_advice.h"

namespace tav::platform {

// Windows cannot fault memory in ahead of use without writing to it; the
// filler faults on its own.
struct BlockPreparation {};

void blockPreparationEnd(BlockPreparation* preparation) { delete preparation; }

BlockPreparationHandle prepareLargeBlock(void*, std::size_t) { return nullptr; }

}  // namespace tav::platform
