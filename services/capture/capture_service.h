// "Camera" (getPicture) and "Capture" (captureImage, captureVideo,
// captureAudio): the capture window's requests and commands run on the
// portable core (capture_window.h, capture_files.h) with the platform's
// pipeline (platform/capture.h) and window (platform/capture_window.h).
#pragma once
#include "bridge/service_registry.h"

namespace tav {

extern ServiceModule cameraService;
extern ServiceModule captureService;

namespace capture {

// Start-up of the capture services: the settings and the temporary folder.
// The Capture service's init.
int captureInit();

}  // namespace capture
}  // namespace tav
