// The capture window: a child of the main window covering its client area
// (and following its size, full screen included), with the camera's
// preview at the left and a vertical toolbar 32 pixels wide at the right
// edge. The window only shows and reports: the capture service decides
// what a button does. Linux: GTK, an overlay child over the web view;
// Windows: a child window of the main window with a "Preview Area" child
// and a toolbar control (platform/win32/capture_window.cpp).
#pragma once
#include <span>

namespace tav::platform {

// One toolbar button: its picture in the strip (0 record, 1 stop, 2 photo,
// 3 settings, 4 close) and the command it reports.
struct CaptureToolButton {
  int image;
  int command;
  bool hidden;
};

struct CaptureWindowEvents {
  // A toolbar button was clicked, or the preview's right button pressed
  // (then `settingsCommand`). UI thread.
  void (*command)(int command);
  // The window is being destroyed, by destroyCaptureWindow or with the
  // main window. UI thread.
  void (*destroyed)();
};

// Buttons stand one below the other, 24 × 25 pixels each, in the 32-pixel
// toolbar whose top is 2 pixels above the window's; hidden ones take no
// room. False when there is no main window to cover or a capture window
// is already open.
bool openCaptureWindow(void* mainWindow, std::span<const CaptureToolButton> buttons,
                       int settingsCommand, const CaptureWindowEvents& events);
bool captureWindowOpen();
void setCaptureButton(int command, bool shown, bool enabled);
// The main window's client area is now `width` × `height` (full screen
// too): the capture window takes that size, its place kept. Linux: the
// overlay follows by itself.
void fitCaptureWindow(int width, int height);
void destroyCaptureWindow();
// The window a framework renderer draws the preview into (Windows: the
// "Preview Area" child), or null where this window draws the frames
// itself or none is open.
void* capturePreviewArea();
// The window that owns dialogs shown from the capture window (the main
// window on Linux, the capture window itself on Windows), or null when
// none is open.
void* captureWindowOwner();

// A new preview frame was kept (platform/capture.h): the preview redraws
// with latestPreviewFrame(). Any thread; the context is unused.
void capturePreviewArrived(void* context);

}  // namespace tav::platform
