// The main thread's event loop (GLib on Linux, the message loop on
// Windows), and the hand-over of work from other threads to it.
#pragma once
#include <atomic>
#include <functional>

namespace tav::platform {

// Called once on the main thread before any of the others.
void mainLoopInit();
bool onMainThread();
// Queues a task for the main thread; tasks run in posting order. Any thread.
void postToMain(std::function<void()> task);
// Runs the task on the main thread and waits until it has run. Gives up
// without running it once *stop is set, so a thread that is being stopped
// never waits on a main thread that waits for it. On the main thread the
// task runs at once.
bool sendToMain(std::function<void()> task, const std::atomic<bool>* stop);
// Dispatches pending work; with mayBlock, waits for some first.
// Gives whether anything was dispatched.
bool mainLoopIterate(bool mayBlock);
// Dispatches for about `ms` milliseconds.
void mainLoopRunFor(int ms);

// Wakes the main loop if it is waiting, so that a wait below looks at its
// flag again. Any thread.
void mainLoopWake();
// Dispatches until `done` is set (by the thread that sets it, which then
// calls mainLoopWake) or the main loop is ending; gives whether `done`
// was set. Work on another thread waits this way on the main thread, so
// the window keeps drawing and taking input meanwhile, as modal dialogs
// keep it with their own loops.
bool mainLoopWaitFor(const std::atomic<bool>& done);
// The host's main loop is ending (its window is gone): every wait above,
// however deeply nested, gives up. Main thread.
void mainLoopQuit();
// Whether mainLoopQuit has been called: a wait of its own gives up then.
bool mainLoopEnding();

}  // namespace tav::platform
