// The "Capture Settings" dialog's rules over the platform's window
// (platform/capture_dialog.h): the lists filled from the devices and
// encoders with the remembered choices selected, the lists a mode or a
// missing device disables, the resolution list refilled for a newly
// chosen camera, the place against the owner, and OK storing the four
// texts.
#pragma once
#include <string>
#include <vector>

#include "services/capture/capture_choice.h"
#include "services/capture/capture_format.h"

namespace tav::capture {

struct CaptureCamera {
  std::u16string name;
  std::vector<CaptureFormat> formats;  // its native formats, in the platform's order
};

// What the dialog offers, each list in the platform's order.
struct CaptureSettingsChoices {
  std::vector<CaptureCamera> cameras;
  std::vector<std::u16string> microphones;
  std::vector<std::u16string> encoders;  // H.264 encoders
};

// The platform's cameras with their formats, microphones and H.264
// encoders, as they are listed now.
CaptureSettingsChoices listCaptureChoices();

// Shows the dialog modally over `owner` (the platform's top-level window,
// or null) for the capture window's mode. OK stores the camera,
// microphone, encoder and resolution texts with storeCaptureSetting (the
// resolution into the mode's setting); Cancel stores nothing. 1 when a
// setting changed, else 0 (also when the dialog cannot be shown).
int showCaptureSettingsDialog(void* owner, CaptureMode mode, const CaptureSettingsChoices& lists);

}  // namespace tav::capture
