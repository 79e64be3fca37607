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

}  // namespace

struct BlockPreparation {
  std::atomic<bool> stop{false};
  std::thread thread;
};

void blockPreparationEnd(BlockPreparation* preparation) {
  preparation->stop.store(true, std::memory_order_relaxed);
  preparation->thread.join();
  delete preparation;
}

BlockPreparationHandle prepareLargeBlock(void* data, std::size_t size) {
  if (size < PREPARE_FROM) return nullptr;
  // The kernel faults in whole pages: the range is widened to them.
  std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data) & ~(PAGE - 1);
  std::uintptr_t end = reinterpret_cast<std::uintptr_t>(data) + size;
  auto* p = new BlockPreparation;
  try {
    p->thread = std::thread([p, begin, end] {
      setThreadName("Block preparation");
      for (std::uintptr_t at = begin; at < end && !p->stop.load(std::memory_order_relaxed);) {
        std::uintptr_t until = end - at > STEP ? at + STEP : end;
        if (::madvise(reinterpret_cast<void*>(at), until - at, MADV_POPULATE_WRITE) != 0) {
          if (errno == EINTR) continue;
          return;  // a kernel without the advice: the filler faults on its own
        }
        at = until;
      }
    });
  } catch (const std::exception&) {
    delete p;  // no thread to spare: the filler faults on its own
    return nullptr;
  }
  return BlockPreparationHandle(p);
}

}  // namespace tav::platform
