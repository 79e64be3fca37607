// The program's side of a backend module as the module sees it: what
// loading handed it (platform/linux/modules.h). Every module links
// modules/module_side.cpp and calls this from its entry.
#pragma once
#include "platform/linux/modules.h"

// The entry's attributes: the one symbol a module exports.
#define TAVRINE_MODULE_ENTRY extern "C" __attribute__((visibility("default"))) const void*

namespace tav::platform::modules {
// Keeps the host's table; false when the module was built for another ABI.
bool takeHost(int abi, const Host* host);
}  // namespace tav::platform::modules
