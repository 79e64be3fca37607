/*
 * Declares the accelerometer and compass service modules, defined with their sampling states.
 */
#pragma once
#include "bridge/service_registry.h"

namespace tav {

extern ServiceModule accelerometerService;
extern ServiceModule compassService;

}  // namespace tav
