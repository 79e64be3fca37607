#include "platform/memory_advice.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <thread>

#include "platform/thread_name.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace tav::platform {

namespace {

constexpr std::uintptr_t kPage = 4096;
// Below this, starting a thread costs more than faulting in on the way.
constexpr std::size_t kPrepareFrom = std::size_t{8} << 20;
// Faulted in a step at a time, so that ending the preparation waits for
// one step at most.
constexpr std::uintptr_t kStep = std::uintptr_t{4} << 20;
// Two threads take turns at the steps: faulting in one block's pages
// from two cores at once ran 5 to 10 ms faster for 110 MB here, and the
// filler still meets only prepared pages.
constexpr unsigned kThreads = 2;

}  // namespace

struct BlockPreparation {
  std::atomic<bool> stop{false};
  std::thread threads[kThreads];
};

void blockPreparationEnd(BlockPreparation* preparation) {
  preparation->stop.store(true, std::memory_order_relaxed);
  for (std::thread& t : preparation->threads)
    if (t.joinable()) t.join();
  delete preparation;
}

BlockPreparationHandle prepareLargeBlock(void* data, std::size_t size) {
  if (size < kPrepareFrom) return nullptr;
  // The kernel faults in whole pages: the range is widened to them.
  std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data) & ~(kPage - 1);
  std::uintptr_t end = reinterpret_cast<std::uintptr_t>(data) + size;
  auto* p = new BlockPreparation;
  for (unsigned which = 0; which < kThreads; ++which) {
    try {
      p->threads[which] = std::thread([p, begin, end, which] {
        setThreadName("Block preparation");
        // Every kThreads-th step, starting with this thread's own.
        for (std::uintptr_t at = begin + which * kStep;
             at < end && !p->stop.load(std::memory_order_relaxed);) {
          std::uintptr_t until = end - at > kStep ? at + kStep : end;
          if (::madvise(reinterpret_cast<void*>(at), until - at, MADV_POPULATE_WRITE) != 0) {
            if (errno == EINTR) continue;
            return;  // a kernel without the advice: the filler faults on its own
          }
          if (end - until <= (kThreads - 1) * kStep) break;
          at = until + (kThreads - 1) * kStep;
        }
      });
    } catch (const std::exception&) {
      break;  // no thread to spare: the filler faults the other steps on its own
    }
  }
  if (!p->threads[0].joinable()) {
    delete p;
    return nullptr;
  }
  return BlockPreparationHandle(p);
}

}  // namespace tav::platform
