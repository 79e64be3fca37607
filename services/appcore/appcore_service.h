// "TeskCore": the application's own script, full screen, the
// application's button dialog and the device hash.
#pragma once
#include <optional>

#include "bridge/service_registry.h"

namespace tav {

extern ServiceModule teskCoreService;

// The page's number for how the application's button dialog ended:
// button j gives j, cancel -1, any other command c gives c - 100 (c as a
// signed 16-bit number, so OK gives -99), a dialog that could not be
// shown -1.
int inputDialogResult(std::optional<int> command);

}  // namespace tav
