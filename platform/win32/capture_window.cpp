// The capture window on Windows: a child of the main window at its client
// size, holding the "Preview Area" child the framework's renderer draws
// into and a vertical toolbar control at the right edge with its pictures
// from the program's bitmap resource. Clicks reach the capture window as
// WM_COMMAND, which it reports; it reports its own destruction too,
// whether its close command or the main window's end destroyed it.
#include "platform/capture_window.h"

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "platform/capture.h"
#include "platform/resource_ids.h"

namespace tav::platform {

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"Tavrine Capture Window";
constexpr wchar_t PREVIEW_CLASS[] = L"Preview Area";
constexpr int TOOLBAR_ID = 1;
constexpr int TOOLBAR_BITMAP = RESOURCE_CAPTURE_TOOLBAR;
constexpr int IMAGE_COUNT = 5;
constexpr int IMAGE_SIZE = 24;
constexpr int BUTTON_WIDTH = 24;
constexpr int BUTTON_HEIGHT = 25;
constexpr int TOOLBAR_WIDTH = 32;
constexpr int TOOLBAR_TOP = -2;
constexpr DWORD TOOLBAR_STYLE = WS_CHILD | WS_VISIBLE | CCS_RIGHT | TBSTYLE_FLAT |
                                TBSTYLE_TRANSPARENT | CCS_NORESIZE | CCS_NOPARENTALIGN;

struct Window {
  HWND window = nullptr;
  HWND preview = nullptr;
  HWND toolbar = nullptr;
  std::vector<CaptureToolButton> buttons;
  int settingsCommand = 0;
  CaptureWindowEvents events{};
};
Window g_window;

HINSTANCE program() { return GetModuleHandleW(nullptr); }

// Both classes redraw on every size change over a black background.
void registerClass(const wchar_t* name, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = proc;
  wc.hInstance = program();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = name;
  RegisterClassExW(&wc);  // a second registration changes nothing
}

LRESULT CALLBACK previewProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE: resizePreview(LOWORD(lp), HIWORD(lp)); return 0;
    case WM_RBUTTONDOWN:
      if (g_window.window)
        SendMessageW(g_window.window, WM_COMMAND, static_cast<WPARAM>(g_window.settingsCommand), 0);
      return 0;
    default: return DefWindowProcW(window, msg, wp, lp);
  }
}

HWND createToolbar(HWND parent) {
  HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, TOOLBAR_STYLE, 0, 0, 0, 0, parent,
                                 reinterpret_cast<HMENU>(TOOLBAR_ID), program(), nullptr);
  if (!toolbar) return nullptr;
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // Set one by one: CreateToolbarEx would give the button size to the
  // pictures as well.
  SendMessageW(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(IMAGE_SIZE, IMAGE_SIZE));
  SendMessageW(toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(BUTTON_WIDTH, BUTTON_HEIGHT));
  TBADDBITMAP strip{program(), static_cast<UINT_PTR>(TOOLBAR_BITMAP)};
  SendMessageW(toolbar, TB_ADDBITMAP, IMAGE_COUNT, reinterpret_cast<LPARAM>(&strip));
  std::vector<TBBUTTON> buttons;
  for (const CaptureToolButton& b : g_window.buttons) {
    TBBUTTON t{};
    t.iBitmap = b.image;
    t.idCommand = b.command;
    // Each button ends its row, so they stand one below the other.
    t.fsState = TBSTATE_ENABLED | TBSTATE_WRAP | (b.hidden ? TBSTATE_HIDDEN : 0);
    t.fsStyle = BTNS_BUTTON;
    buttons.push_back(t);
  }
  SendMessageW(toolbar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  return toolbar;
}

void layout(int width, int height) {
  int preview = width > TOOLBAR_WIDTH ? width - TOOLBAR_WIDTH : 0;
  SetWindowPos(g_window.preview, nullptr, 0, 0, preview, height, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(g_window.toolbar, nullptr, preview, TOOLBAR_TOP, TOOLBAR_WIDTH, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK windowProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      registerClass(PREVIEW_CLASS, previewProc);
      g_window.preview = CreateWindowExW(0, PREVIEW_CLASS, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                         window, nullptr, program(), nullptr);
      g_window.toolbar = createToolbar(window);
      return g_window.preview && g_window.toolbar ? 0 : -1;
    case WM_SIZE: layout(LOWORD(lp), HIWORD(lp)); return 0;
    case WM_COMMAND:
      // The toolbar's buttons, and the preview's right button.
      if (g_window.events.command) g_window.events.command(LOWORD(wp));
      return 0;
    case WM_DESTROY: {
      if (g_window.toolbar) DestroyWindow(g_window.toolbar);
      if (g_window.preview) DestroyWindow(g_window.preview);
      CaptureWindowEvents events = g_window.events;
      g_window = Window{};
      if (events.destroyed) events.destroyed();
      return 0;
    }
    default: return DefWindowProcW(window, msg, wp, lp);
  }
}

}  // namespace

bool openCaptureWindow(void* mainWindow, std::span<const CaptureToolButton> buttons,
                       int settingsCommand, const CaptureWindowEvents& events) {
  auto main = static_cast<HWND>(mainWindow);
  if (g_window.window || !main || !IsWindow(main)) return false;
  registerClass(WINDOW_CLASS, windowProc);
  g_window.buttons.assign(buttons.begin(), buttons.end());
  g_window.settingsCommand = settingsCommand;
  RECT client{};
  GetClientRect(main, &client);
  // Its children are kept out of its background, so the renderer's
  // picture is not painted over.
  HWND window = CreateWindowExW(0, WINDOW_CLASS, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                client.right, client.bottom, main, nullptr, program(), nullptr);
  if (!window) {
    g_window = Window{};
    return false;
  }
  // Reported from now on only: a window that failed on creation ends
  // without telling anyone.
  g_window.window = window;
  g_window.events = events;
  BringWindowToTop(window);
  return true;
}

bool captureWindowOpen() { return g_window.window != nullptr; }

void setCaptureButton(int command, bool shown, bool enabled) {
  if (!g_window.toolbar) return;
  SendMessageW(g_window.toolbar, TB_HIDEBUTTON, static_cast<WPARAM>(command),
               MAKELPARAM(!shown, 0));
  SendMessageW(g_window.toolbar, TB_ENABLEBUTTON, static_cast<WPARAM>(command),
               MAKELPARAM(enabled, 0));
}

void fitCaptureWindow(int width, int height) {
  if (g_window.window)
    SetWindowPos(g_window.window, nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void destroyCaptureWindow() {
  if (g_window.window) DestroyWindow(g_window.window);
}

void* capturePreviewArea() { return g_window.preview; }

// Dialogs of the capture window are placed against it; the system makes
// its top-level window, the main window, their owner.
void* captureWindowOwner() { return g_window.window; }

// The framework's renderer draws into the preview area by itself.
void capturePreviewArrived(void*) {}

}  // namespace tav::platform
