// The Windows flavour has no "Capture Settings" dialog yet (its dialog
// resource comes with the media framework backend): the dialog cannot be
// shown, and the settings stay as they are.
#include "platform/capture_dialog.h"

namespace tav::platform {

std::optional<int> runCaptureSettingsDialog(void*, const CaptureDialogContent&,
                                            const CaptureDialogRules&) {
  return std::nullopt;
}

}  // namespace tav::platform
