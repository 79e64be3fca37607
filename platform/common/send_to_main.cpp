#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/main_loop.h"

namespace tav::platform {

namespace {
// Shared between a waiting sender and the main thread, which may come to
// the task after the sender has given up.
struct SentTask {
  std::function<void()> task;
  std::mutex mutex;
  std::condition_variable done;
  bool ran = false;
  bool abandoned = false;
};
}  // namespace

bool sendToMain(std::function<void()> task, const std::atomic<bool>* stop) {
  if (onMainThread()) {
    task();
    return true;
  }
  auto sent = std::make_shared<SentTask>();
  sent->task = std::move(task);
  postToMain([sent] {
    std::unique_lock<std::mutex> lock(sent->mutex);
    if (sent->abandoned) return;
    lock.unlock();
    sent->task();
    lock.lock();
    sent->ran = true;
    sent->done.notify_all();
  });
  std::unique_lock<std::mutex> lock(sent->mutex);
  while (!sent->ran) {
    if (stop && stop->load()) {
      sent->abandoned = true;
      return false;
    }
    sent->done.wait_for(lock, std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace tav::platform
