// The capture module's table (platform/linux/modules.h).
#include "platform/linux/modules/module_side.h"

namespace tav::platform {

namespace {

PreviewFrame* latestFrame() { return latestPreviewFrame().release(); }

const modules::Capture kTable{listCaptureDevices,   listEncoders,
                              startPipeline,        stopPipeline,
                              pipelineHeld,         recordingFileMade,
                              resizePreview,        requestPhoto,
                              photoRequested,       previewFrameRelease,
                              latestFrame,          previewPixels,
                              writeJpegFile,        runCaptureSettingsDialog,
                              openCaptureWindow,    captureWindowOpen,
                              setCaptureButton,     fitCaptureWindow,
                              destroyCaptureWindow, capturePreviewArea,
                              captureWindowOwner,   capturePreviewArrived};

}  // namespace

}  // namespace tav::platform

TAVRINE_MODULE_ENTRY tavrine_module_entry(int abi, const tav::platform::modules::Host* host) {
  return tav::platform::modules::takeHost(abi, host) ? &tav::platform::kTable : nullptr;
}
