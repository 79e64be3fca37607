// The main loop is the thread's message queue; tasks travel as messages
// to a message-only window.
#include "platform/main_loop.h"

#include <windows.h>

#include <memory>

namespace tav::platform {

namespace {

constexpr UINT WM_RUN_TASK = WM_APP + 0x100;
DWORD g_mainThread = 0;
HWND g_taskWindow = nullptr;
// Set once the host leaves its loop; waits nested in it end.
bool g_quitting = false;

LRESULT CALLBACK taskProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_RUN_TASK) {
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lp));
    (*task)();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

void mainLoopInit() {
  g_mainThread = GetCurrentThreadId();
  WNDCLASSW wc{};
  wc.lpfnWndProc = taskProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Tavrine Task Window";
  RegisterClassW(&wc);
  g_taskWindow = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 wc.hInstance, nullptr);
}

bool onMainThread() { return GetCurrentThreadId() == g_mainThread; }

void postToMain(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  // Once posted, the message owns the task and taskProc frees it; the
  // analyzer cannot follow it through the message queue.
  // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
  if (PostMessageW(g_taskWindow, WM_RUN_TASK, 0, reinterpret_cast<LPARAM>(owned.get())))
    static_cast<void>(owned.release());
}
// NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

bool mainLoopIterate(bool mayBlock) {
  MSG msg;
  if (mayBlock) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;
  } else if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    return false;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void mainLoopRunFor(int ms) {
  ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms < 0 ? 0 : ms);
  for (;;) {
    ULONGLONG now = GetTickCount64();
    if (now >= end) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    while (mainLoopIterate(false)) {
    }
  }
}

void mainLoopWake() { PostMessageW(g_taskWindow, WM_NULL, 0, 0); }

bool mainLoopWaitFor(const std::atomic<bool>& done) {
  while (!done.load() && !g_quitting) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    MSG msg;
    while (!g_quitting && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The loop that ends is the host's: the message goes back for it.
        g_quitting = true;
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return done.load();
}

void mainLoopQuit() {
  g_quitting = true;
  mainLoopWake();
}

}  // namespace tav::platform
