#include "platform/memory_advice.h"

namespace tav::platform {

// Large pages on Windows need a privilege an application does not have,
// and memory cannot be faulted in ahead of use without touching it.
void adviseLargeBlock(void*, std::size_t) {}

struct BlockPreparation {};

void blockPreparationEnd(BlockPreparation* preparation) { delete preparation; }

BlockPreparationHandle prepareLargeBlock(void*, std::size_t) { return nullptr; }

}  // namespace tav::platform
