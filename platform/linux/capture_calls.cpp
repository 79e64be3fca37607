// Capture through the GStreamer module (platform/linux/modules.h). Calls
// that only ask about or end what a pipeline or window holds do not load
// it: before the module ran there is nothing to report or end. Without
// the module there are no devices or encoders, nothing starts or opens
// and no photo is written.
#include "platform/capture.h"
#include "platform/capture_dialog.h"
#include "platform/capture_window.h"
#include "platform/linux/modules.h"

namespace tav::platform {

using modules::capture;
using modules::captureIfLoaded;

std::vector<CaptureDevice> listCaptureDevices(DeviceKind kind) {
  const modules::Capture* c = capture();
  return c ? c->listCaptureDevices(kind) : std::vector<CaptureDevice>{};
}

std::vector<EncoderInfo> listEncoders(EncoderKind kind) {
  const modules::Capture* c = capture();
  return c ? c->listEncoders(kind) : std::vector<EncoderInfo>{};
}

bool startPipeline(const PipelineRequest& request) {
  const modules::Capture* c = capture();
  return c && c->startPipeline(request);
}

int64_t stopPipeline() {
  const modules::Capture* c = captureIfLoaded();
  return c ? c->stopPipeline() : 0;
}

bool pipelineHeld() {
  const modules::Capture* c = captureIfLoaded();
  return c && c->pipelineHeld();
}

bool recordingFileMade() {
  const modules::Capture* c = captureIfLoaded();
  return c && c->recordingFileMade();
}

void resizePreview(int width, int height) {
  if (const modules::Capture* c = captureIfLoaded()) c->resizePreview(width, height);
}

void requestPhoto() {
  if (const modules::Capture* c = capture()) c->requestPhoto();
}

bool photoRequested() {
  const modules::Capture* c = captureIfLoaded();
  return c && c->photoRequested();
}

void previewFrameRelease(PreviewFrame* frame) {
  // A frame came from the module, so it is loaded.
  if (frame) captureIfLoaded()->previewFrameRelease(frame);
}

PreviewFramePtr latestPreviewFrame() {
  const modules::Capture* c = captureIfLoaded();
  return PreviewFramePtr(c ? c->latestPreviewFrame() : nullptr);
}

PreviewPixels previewPixels(const PreviewFrame& frame) {
  return captureIfLoaded()->previewPixels(frame);
}

bool writeJpegFile(const std::u16string& path, uint32_t width, uint32_t height,
                   const uint8_t* firstRow, ptrdiff_t stride, int quality) {
  const modules::Capture* c = capture();
  return c && c->writeJpegFile(path, width, height, firstRow, stride, quality);
}

std::optional<int> runCaptureSettingsDialog(void* owner, const CaptureDialogContent& content,
                                            const CaptureDialogRules& rules) {
  const modules::Capture* c = capture();
  return c ? c->runCaptureSettingsDialog(owner, content, rules) : std::nullopt;
}

bool openCaptureWindow(void* mainWindow, std::span<const CaptureToolButton> buttons,
                       int settingsCommand, const CaptureWindowEvents& events) {
  const modules::Capture* c = capture();
  return c && c->openCaptureWindow(mainWindow, buttons, settingsCommand, events);
}

bool captureWindowOpen() {
  const modules::Capture* c = captureIfLoaded();
  return c && c->captureWindowOpen();
}

void setCaptureButton(int command, bool shown, bool enabled) {
  if (const modules::Capture* c = captureIfLoaded()) c->setCaptureButton(command, shown, enabled);
}

void fitCaptureWindow(int width, int height) {
  if (const modules::Capture* c = captureIfLoaded()) c->fitCaptureWindow(width, height);
}

void destroyCaptureWindow() {
  if (const modules::Capture* c = captureIfLoaded()) c->destroyCaptureWindow();
}

void* capturePreviewArea() {
  const modules::Capture* c = captureIfLoaded();
  return c ? c->capturePreviewArea() : nullptr;
}

void* captureWindowOwner() {
  const modules::Capture* c = captureIfLoaded();
  return c ? c->captureWindowOwner() : nullptr;
}

void capturePreviewArrived(void* context) {
  if (const modules::Capture* c = captureIfLoaded()) c->capturePreviewArrived(context);
}

}  // namespace tav::platform
