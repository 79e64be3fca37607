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

constexpr std::uintptr_t PAGE = 4096;
// Below this, starting a thread costs more than faulting in on the way.
constexpr std::size_t PREPARE_FROM = std::size_t{8} << 20;
// Faulted in a step at a time, so that ending the preparation waits for
// one step at most.
constexpr std::uintptr_t STEP = std::uintptr_t{4} << 20;
// Two threads take turns at the steps: faulting in one block's pages
// from two cores at once ran 5 to 10 ms faster for 110 MB here, and the
// filler still meets only prepared pages.
constexpr unsigned THREADS = 2;

}  // namespace

struct BlockPreparation {
  std::atomic<bool> stop{false};
  std::thread threads[THREADS];
};

void blockPreparationEnd(BlockPreparation* preparation) {
  preparation->stop.store(true, std::memory_order_relaxed);
  for (std::thread& t : preparation->threads)
    if (t.joinable()) t.join();
  delete preparation;
}

BlockPreparationHandle prepareLargeBlock(void* data, std::size_t size) {
  if (size < PREPARE_FROM) return nullptr;
  // The kernel faults in whole pages: the range is widened to them.
  std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data) & ~(PAGE - 1);
  std::uintptr_t end = reinterpret_cast<std::uintptr_t>(data) + size;
  auto* p = new BlockPreparation;
  for (unsigned which = 0; which < THREADS; ++which) {
    try {
      p->threads[which] = std::thread([p, begin, end, which] {
        setThreadName("Block preparation");
        // Every THREADS-th step, starting with this thread's own.
        for (std::uintptr_t at = begin + which * STEP;
             at < end && !p->stop.load(std::memory_order_relaxed);) {
          std::uintptr_t until = end - at > STEP ? at + STEP : end;
          if (::madvise(reinterpret_cast<void*>(at), until - at, MADV_POPULATE_WRITE) != 0) {
            if (errno == EINTR) continue;
            return;  // a kernel without the advice: the filler faults on its own
          }
          if (end - until <= (THREADS - 1) * STEP) break;
          at = until + (THREADS - 1) * STEP;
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
