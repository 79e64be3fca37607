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

#define TAVRINE_CAPTURE_FORWARD(...) TAVRINE_MODULE_FORWARD(capture, __VA_ARGS__)
TAVRINE_CAPTURE_FUNCTIONS(TAVRINE_CAPTURE_FORWARD)
#undef TAVRINE_CAPTURE_FORWARD

void previewFrameRelease(PreviewFrame* frame) {
  // A frame came from the module, so it is loaded.
  const modules::Capture* c = modules::captureIfLoaded();
  if (frame && c) c->previewFrameRelease(frame);
}

PreviewFramePtr latestPreviewFrame() {
  const modules::Capture* c = modules::captureIfLoaded();
  return PreviewFramePtr(c ? c->takeLatestPreviewFrame() : nullptr);
}

}  // namespace tav::platform
