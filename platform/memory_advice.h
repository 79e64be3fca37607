// Hints to the system about how memory will be used. They change how
// fast work runs, never what it does; where a system has no such hint
// they do nothing.
#pragma once
#include <cstddef>

namespace tav::platform {

// A large block about to be filled from start to end (a statement that
// carries a whole file): backed by large pages where the system has them,
// so that first touching it takes one page fault per 2 MiB instead of
// one per 4 KiB.
void adviseLargeBlock(void* data, std::size_t size);

}  // namespace tav::platform
