#pragma once
#include <string>

#include "bridge/service_registry.h"

namespace tav {

extern ServiceModule deviceService;

// The machine identifier (lowercase UUID text), empty when none could be
// loaded or made. Set once by the service's init.
const std::u16string& machineIdentifier();
// Loads or creates the identifier; 0 on success, -1 on failure.
int deviceInit();

}  // namespace tav
