#include "shell/win32/main_window.h"

#include "platform/capture_window.h"
#include "services/device/platform_service.h"
#include "shell/common/keys.h"
#include "shell/common/prerequisites.h"
#include "shell/common/statements.h"
#include "shell/win32/browser_host.h"
#include "shell/win32/page_script.h"

namespace tav::win32shell {

namespace {

struct MainWindow {
  HWND window = nullptr;
  shell::Lifecycle life;
  shell::FullScreen fullScreen;
  // The document window's own procedure, to which its messages go on.
  WNDPROC documentPrevious = nullptr;
  int minWidth = shell::MIN_CLIENT_WIDTH;
  int minHeight = shell::MIN_CLIENT_HEIGHT;
};
MainWindow g_window;

// Turns screen edges into position and size: a window from (100, 50) to (900, 650) gives {100, 50,
// 800, 600}.
shell::Placement outerPlacement(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void place(HWND window, const shell::Placement& p) {
  // A null insert-after handle is HWND_TOP and the flags are 0, so this also raises and activates
  // the window.
  SetWindowPos(window, nullptr, p.x, p.y, p.width, p.height, 0);
}

void coverMonitor(void*) {
  RECT d;
  // The desktop window's rectangle is the primary monitor's, wherever the main window stands.
  GetWindowRect(GetDesktopWindow(), &d);
  place(g_window.window, {d.left, d.top, d.right - d.left, d.bottom - d.top});
}

void makeFullScreen(void*) {
  // This replaces the whole style, WS_VISIBLE included, so a ShowWindow call has to follow;
  // restoreWindow depends on the same order.
  SetWindowLongW(g_window.window, GWL_STYLE, FULL_SCREEN_STYLE);
  ShowWindow(g_window.window, SW_SHOWMAXIMIZED);
}

void restoreWindow(void*, const shell::Placement& p) {
  SetWindowLongW(g_window.window, GWL_STYLE, static_cast<LONG>(WS_OVERLAPPEDWINDOW));
  place(g_window.window, p);
  ShowWindow(g_window.window, SW_RESTORE);
  // Restoring a maximized window brings back the normal position the
  // system kept for it, which is the desktop's when full screen covered
  // it first: the placement is made again where that happened.
  if (!(outerPlacement(g_window.window) == p)) place(g_window.window, p);
}

const shell::FullScreenWindow WINDOW_OPS = {nullptr, coverMonitor, makeFullScreen, restoreWindow};

shell::Key documentKey(WPARAM key) {
  switch (key) {
    case 'C':
      // Only Ctrl+C is the page's paste key; a plain C is typing.
      return (GetAsyncKeyState(VK_CONTROL) & 0x8000) ? shell::Key::C : shell::Key::OTHER;
    case VK_BACK: return shell::Key::BACKSPACE;
    case VK_ESCAPE: return shell::Key::ESCAPE;
    case VK_F11: return shell::Key::F11;
    default: return shell::Key::OTHER;
  }
}

// What a key-down does, in the page or on the window: its statements run
// at once, then full screen switches. False when the key goes no further.
bool act(const shell::KeyRouting& r) {
  for (std::size_t i = 0; i < r.statementCount; ++i) runStatement(r.statements[i]);
  if (r.fullScreen == shell::FullScreenAction::ENTER)
    enterFullScreen(false);
  else if (r.fullScreen == shell::FullScreenAction::LEAVE)
    leaveFullScreen();
  return r.passOn;
}

LRESULT passOn(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  if (!g_window.documentPrevious) return DefWindowProcW(window, msg, wp, lp);
  // GetWindowLongPtrW may give a handle that stands for a procedure instead of its address, so it
  // must go through CallWindowProcW and not be called directly.
  return CallWindowProcW(g_window.documentPrevious, window, msg, wp, lp);
}

// The capture window covers the page at every size, full screen too. It
// reports its own destruction to the capture service, which answers the
// waiting request then, so its parent notification needs nothing here.
void sized(HWND window, WPARAM kind, LPARAM lp) {
  resizeBrowser(LOWORD(lp), HIWORD(lp));
  platform::fitCaptureWindow(LOWORD(lp), HIWORD(lp));
  shell::SizeKind k = kind == SIZE_MAXIMIZED   ? shell::SizeKind::MAXIMIZED
                      : kind == SIZE_MINIMIZED ? shell::SizeKind::MINIMIZED
                                               : shell::SizeKind::NORMAL;
  shell::windowSized(g_window.fullScreen, WINDOW_OPS, k, outerPlacement(window));
}

void minimumSize(HWND window, MINMAXINFO* info) {
  RECT outer, client;
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  info->ptMinTrackSize.x = (outer.right - outer.left) - (client.right - client.left) +
                           g_window.minWidth;
  info->ptMinTrackSize.y = (outer.bottom - outer.top) - (client.bottom - client.top) +
                           g_window.minHeight;
}

}  // namespace

void registerMainWindowClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = mainWindowProc;
  wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ICON_RESOURCE));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = MAIN_WINDOW_CLASS;
  RegisterClassExW(&wc);
}

HWND createMainWindow(const shell::Placement& p, const wchar_t* title) {
  // Set first, because CreateWindowExW already calls mainWindowProc before it returns.
  g_window.fullScreen.restore = p;
  HWND window = CreateWindowExW(0, MAIN_WINDOW_CLASS, title, WS_OVERLAPPEDWINDOW, p.x, p.y, p.width,
                                p.height, nullptr, nullptr, nullptr, nullptr);
  // When creation fails after WM_NCCREATE, this null also clears the handle stored there.
  g_window.window = window;
  return window;
}

HWND mainWindow() { return g_window.window; }

void setMinimumClientSize(int width, int height) {
  g_window.minWidth = width;
  g_window.minHeight = height;
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE:
      // The sizing messages of creation already need the handle.
      g_window.window = window;
      break;
    case WM_DESTROY:
      // Statements still queued would go with the window's queue, their
      // strings with them.
      dropPostedStatements(window);
      destroyBrowser();
      g_window.window = nullptr;
      PostQuitMessage(0);
      return 0;
    case WM_SIZE: sized(window, wp, lp); return 0;
    case WM_DISPLAYCHANGE: return 0;
    case WM_ACTIVATE: {
      std::u16string_view s = shell::windowActivated(g_window.life, LOWORD(wp) != WA_INACTIVE);
      if (!s.empty()) postStatement(std::u16string(s));
      break;
    }
    case WM_CLOSE:
      runStatement(shell::windowClosing(g_window.life));
      break;  // DefWindowProcW destroys the window
    case WM_GETMINMAXINFO: minimumSize(window, reinterpret_cast<MINMAXINFO*>(lp)); break;
    case WM_KEYDOWN:
      act(shell::routeWindowKeyDown(documentKey(wp), backButtonEnabled(), isFullScreen()));
      break;
    case WM_USER: runPostedStatements(window, reinterpret_cast<BSTR>(lp)); return 0;
    default: break;
  }
  return DefWindowProcW(window, msg, wp, lp);
}

LRESULT CALLBACK documentWindowProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR) {
    switch (wp) {
      case 1: execClipboardCommand(OLECMDID_SELECTALL); break;
      case 3: execClipboardCommand(OLECMDID_COPY); break;
      case 22: execClipboardCommand(OLECMDID_PASTE); break;
      case 24: execClipboardCommand(OLECMDID_CUT); break;
      default: break;
    }
  } else if (msg == WM_KEYDOWN) {
    if (!act(shell::routeKeyDown(documentKey(wp), backButtonEnabled(), isFullScreen()))) return 0;
  }
  return passOn(window, msg, wp, lp);
}

bool hookWindow(HWND documentWindow) {
  auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(documentWindow, GWLP_WNDPROC));
  // Hooking a window twice would store documentWindowProc as its own predecessor, and passOn would
  // then call itself without end.
  if (!current || current == documentWindowProc) return false;
  // Stored before the swap, so the first message to reach documentWindowProc already finds where
  // to go on.
  g_window.documentPrevious = current;
  SetWindowLongPtrW(documentWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(documentWindowProc));
  BringWindowToTop(documentWindow);
  return true;
}

std::u16string_view pageCompleted() { return shell::documentCompleted(g_window.life); }
shell::LifecycleState lifecycleState() { return g_window.life.state; }

bool isFullScreen() { return g_window.fullScreen.on; }

void enterFullScreen(bool keepPlacement) {
  if (!g_window.window) return;
  shell::enterFullScreen(g_window.fullScreen, WINDOW_OPS, keepPlacement);
}

void leaveFullScreen() {
  if (!g_window.window) return;
  shell::leaveFullScreen(g_window.fullScreen, WINDOW_OPS);
  // The window is back before restoreWindow returns; what it reports from
  // now on is the user's own placement.
  g_window.fullScreen.settling = false;
}

shell::Placement restorePlacement() { return g_window.fullScreen.restore; }

// Resets only the record; a window that is still open is not destroyed.
void resetMainWindowState() { g_window = MainWindow{}; }

}  // namespace tav::win32shell
