// No capture window on Windows yet (see platform/capture_window.h).
#include "platform/capture_window.h"

namespace tav::platform {

bool openCaptureWindow(void*, std::span<const CaptureToolButton>, int, const CaptureWindowEvents&) {
  return false;
}
bool captureWindowOpen() { return false; }
void setCaptureButton(int, bool, bool) {}
void destroyCaptureWindow() {}
void* capturePreviewArea() { return nullptr; }
void* captureWindowOwner() { return nullptr; }
void capturePreviewArrived(void*) {}

}  // namespace tav::platform
