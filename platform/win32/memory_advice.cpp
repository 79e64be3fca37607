#include "platform/memory_advice.h"

namespace tav::platform {

// Large pages on Windows need a privilege an application does not have.
void adviseLargeBlock(void*, std::size_t) {}

}  // namespace tav::platform
