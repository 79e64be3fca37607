// Hints to the system about how memory will be used. They change how
// fast work runs, never what it does; where a system has no such hint
// they do nothing.
#pragma once
#include <cstddef>

#include "platform/handle.h"

namespace tav::platform {

// The first `size` bytes of a large block about to be filled from start
// to end (a statement that carries a whole file), faulted in by threads
// of its own ahead of the filling. Backing fresh memory is a large share
// of what such a fill costs; beside the filling it costs the filler
// nothing. The threads never write the bytes. End the preparation (the
// handle) before the block is freed; ending it stops the threads and waits
// for them. Null for blocks too small to gain from it, and where the system
// cannot fault memory in ahead of use.
//
// The block keeps small pages. Large ones take fewer faults, but how long
// their first touch takes swings from run to run with what the system has
// at hand (3 to 150 ms for 110 MB on a virtual machine, where each may
// have to be backed by the machine beneath too); small pages faulted in
// ahead cost the same every run and stay ahead of the filling.
struct BlockPreparation;
void blockPreparationEnd(BlockPreparation* preparation);
using BlockPreparationHandle = Handle<BlockPreparation, blockPreparationEnd>;
BlockPreparationHandle prepareLargeBlock(void* data, std::size_t size);

}  // namespace tav::platform
