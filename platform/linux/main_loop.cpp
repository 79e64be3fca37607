// The main loop is the GLib context of the thread that called
// mainLoopInit: GLib's default context in the host, shared with GTK.
#include "platform/main_loop.h"

#include <glib.h>

#include <thread>

#include "platform/handle.h"

namespace tav::platform {

namespace {

std::thread::id g_mainThread;
// Null for GLib's default context, which is what the main thread runs
// unless a context was pushed for it.
GMainContext* g_context = nullptr;
// Set once the host leaves its loop; waits nested in it end.
bool g_quitting = false;

using Source = Handle<GSource, g_source_unref>;
using Task = std::function<void()>;

// The source owns its task: freed when the source goes, whether it ran
// or was removed (or its context destroyed) before it could.
gboolean runTask(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void freeTask(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

void mainLoopInit() {
  g_mainThread = std::this_thread::get_id();
  g_context = g_main_context_get_thread_default();
  g_quitting = false;
}

bool onMainThread() { return std::this_thread::get_id() == g_mainThread; }

void postToMain(std::function<void()> task) {
  // An idle source at default priority keeps posting order; invoke() would
  // run at once when called on the main thread.
  Source idle(g_idle_source_new());
  g_source_set_priority(idle.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(idle.get(), runTask, new Task(std::move(task)), freeTask);
  g_source_attach(idle.get(), g_context);
}

bool mainLoopIterate(bool mayBlock) {
  return g_main_context_iteration(g_context, mayBlock ? TRUE : FALSE);
}

void mainLoopRunFor(int ms) {
  gint64 end = g_get_monotonic_time() + static_cast<gint64>(ms) * 1000;
  bool timedOut = false;
  Source timer(g_timeout_source_new(static_cast<guint>(ms < 0 ? 0 : ms)));
  g_source_set_callback(
      timer.get(),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timedOut, nullptr);
  g_source_attach(timer.get(), g_context);
  while (!timedOut && g_get_monotonic_time() < end) g_main_context_iteration(g_context, TRUE);
  if (!timedOut) g_source_destroy(timer.get());
}

void mainLoopWake() { g_main_context_wakeup(g_context ? g_context : g_main_context_default()); }

bool mainLoopWaitFor(const std::atomic<bool>& done) {
  while (!done.load() && !g_quitting) g_main_context_iteration(g_context, TRUE);
  return done.load();
}

void mainLoopQuit() {
  g_quitting = true;
  mainLoopWake();
}

bool mainLoopEnding() { return g_quitting; }

}  // namespace tav::platform
