#pragma once
#include "bridge/service_registry.h"

namespace tav {

extern ServiceModule platformService;
// Whether Backspace in the page fires the backbutton event; set at start.
bool backButtonEnabled();

}  // namespace tav
