#include "platform/memory_advice.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "platform/thread_name.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace tav::platform {

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
// Below this, starting a thread costs more than faulting in on the way.
constexpr std::size_t kPrepareFrom = std::size_t{8} << 20;
// Faulted in a step at a time, so that ending the preparation waits for
// one step at most.
constexpr std::uintptr_t kStep = 2 * kLargePage;
constexpr std::size_t kMostThreads = 4;

}  // namespace

void adviseLargeBlock(void* data, std::size_t size) {
  // Only whole large pages inside the block can be backed so; smaller
  // blocks gain nothing.
  auto begin = reinterpret_cast<std::uintptr_t>(data);
  std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  std::uintptr_t last = (begin + size) & ~(kLargePage - 1);
  if (last <= first) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

struct BlockPreparation {
  std::uintptr_t end = 0;
  std::atomic<std::uintptr_t> next{0};  // the first step no thread has taken
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
};

void blockPreparationEnd(BlockPreparation* preparation) {
  preparation->stop.store(true, std::memory_order_relaxed);
  for (std::thread& t : preparation->threads) t.join();
  delete preparation;
}

namespace {

// Takes the next step ahead of the filler, front to back, until the block
// is done or the preparation ends.
void prepareSteps(BlockPreparation* p) {
  setThreadName("Block preparation");
  while (!p->stop.load(std::memory_order_relaxed)) {
    std::uintptr_t at = p->next.load(std::memory_order_relaxed);
    std::uintptr_t until;
    do {
      if (at >= p->end) return;
      std::uintptr_t next = (at + kStep) & ~(kStep - 1);
      until = next < p->end ? next : p->end;
    } while (!p->next.compare_exchange_weak(at, until, std::memory_order_relaxed));
    while (::madvise(reinterpret_cast<void*>(at), until - at, MADV_POPULATE_WRITE) != 0) {
      if (errno != EINTR) {
        // An old kernel without the advice: the filler faults on its own.
        p->stop.store(true, std::memory_order_relaxed);
        return;
      }
    }
  }
}

}  // namespace

BlockPreparationHandle prepareLargeBlock(void* data, std::size_t size) {
  adviseLargeBlock(data, size);
  if (size < kPrepareFrom) return nullptr;
  // Fresh memory is backed faster by several threads at once (on a
  // virtual machine each first touch may also have to be backed by the
  // machine beneath); a few are enough to stay ahead of any filling.
  unsigned cores = std::thread::hardware_concurrency();
  std::size_t threads = std::min<std::size_t>(
      {size / kPrepareFrom, kMostThreads, cores > 1 ? cores - 1 : 1});
  BlockPreparationHandle preparation(new BlockPreparation);
  // The kernel faults in whole pages: the range is widened to them.
  preparation->next = reinterpret_cast<std::uintptr_t>(data) & ~std::uintptr_t{4095};
  preparation->end = reinterpret_cast<std::uintptr_t>(data) + size;
  try {
    for (std::size_t i = 0; i < threads; ++i)
      preparation->threads.emplace_back(prepareSteps, preparation.get());
  } catch (const std::exception&) {
    // No more threads to spare: the ones started (if any) do the work.
  }
  return preparation;
}

}  // namespace tav::platform
