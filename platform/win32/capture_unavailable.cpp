// The Windows flavour has no media framework backend yet: it lists no
// devices or encoders, runs no pipeline and writes no photo, so the
// capture service behaves as on a machine without a camera.
#include "platform/capture.h"

namespace tav::platform {

struct PreviewFrame {};

std::vector<CaptureDevice> listCaptureDevices(DeviceKind) { return {}; }
std::vector<EncoderInfo> listEncoders(EncoderKind) { return {}; }
bool startPipeline(const PipelineRequest&) { return false; }
int64_t stopPipeline() { return 0; }
bool pipelineHeld() { return false; }
void resizePreview(int, int) {}
void requestPhoto() {}
bool photoRequested() { return false; }
void previewFrameRelease(PreviewFrame* frame) { delete frame; }
PreviewFramePtr latestPreviewFrame() { return nullptr; }
PreviewPixels previewPixels(const PreviewFrame&) { return {}; }
bool writeJpegFile(const std::u16string&, uint32_t, uint32_t, const uint8_t*, ptrdiff_t, int) {
  return false;
}

}  // namespace tav::platform
