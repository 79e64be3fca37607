// Where the settings command meets the "Capture Settings" dialog.
#include "services/capture/capture_service.h"

namespace tav::capture {

// Not connected to a dialog yet: the settings command stops the preview
// and the window starts it again at once.
void runCaptureSettingsDialog(CaptureMode, void*) {}

}  // namespace tav::capture
