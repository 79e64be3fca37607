// Hints to the system about how memory will be used. They change how
// fast work runs, never what it does; where a system has no such hint
// they do nothing.
#pragma once
#include <cstddef>

#include "platform/handle.h"

namespace tav::platform {

// A large block about to be filled from start to end (a statement that
// carries a whole file): backed by large pages where the system has them,
// so that first touching it takes one page fault per 2 MiB instead of
// one per 4 KiB.
void adviseLargeBlock(void* data, std::size_t size);

// The first `size` bytes of a block about to be filled from start to end,
// advised as above and faulted in by a thread of its own, ahead of the
// filling. Backing fresh memory is most of what a large fill costs, and
// how long it takes swings from run to run with what the system has at
// hand; beside the filling it costs the filler little or nothing. The
// bytes are never written by that thread. End the preparation (the
// handle) before the block is freed; ending it stops the thread and waits
// for it. Null for blocks too small to gain from it, and where the system
// cannot fault memory in ahead of use.
struct BlockPreparation;
void blockPreparationEnd(BlockPreparation* preparation);
using BlockPreparationHandle = Handle<BlockPreparation, blockPreparationEnd>;
BlockPreparationHandle prepareLargeBlock(void* data, std::size_t size);

}  // namespace tav::platform
