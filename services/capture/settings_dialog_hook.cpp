// Where the settings command meets the "Capture Settings" dialog.
#include "services/capture/capture_service.h"
#include "services/capture/settings_dialog.h"

namespace tav::capture {

// Modal: the preview, stopped for it, starts again when the dialog ends.
void runCaptureSettingsDialog(CaptureMode mode, void* owner) {
  showCaptureSettingsDialog(owner, mode, listCaptureChoices());
}

}  // namespace tav::capture
