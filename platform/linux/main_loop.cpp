// The main loop is GLib's default context, shared with GTK in the host.
#include "platform/main_loop.h"

#include <glib.h>

#include <memory>
#include <thread>

namespace tav::platform {

namespace {

std::thread::id g_mainThread;

gboolean runTask(gpointer data) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
  (*task)();
  return G_SOURCE_REMOVE;
}


}  // namespace

void mainLoopInit() { g_mainThread = std::this_thread::get_id(); }

bool onMainThread() { return std::this_thread::get_id() == g_mainThread; }

void postToMain(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  // An idle source at default priority keeps posting order; invoke() would
  // run at once when called on the main thread.
  g_idle_add_full(G_PRIORITY_DEFAULT, runTask, owned.release(), nullptr);
}

bool mainLoopIterate(bool mayBlock) {
  return g_main_context_iteration(nullptr, mayBlock ? TRUE : FALSE);
}

void mainLoopRunFor(int ms) {
  gint64 end = g_get_monotonic_time() + static_cast<gint64>(ms) * 1000;
  bool timedOut = false;
  guint timer = g_timeout_add(static_cast<guint>(ms < 0 ? 0 : ms), [](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &timedOut);
  while (!timedOut && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
  if (!timedOut) g_source_remove(timer);
}

}  // namespace tav::platform
