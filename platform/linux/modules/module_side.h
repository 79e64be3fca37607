// The program's side of a backend module as the module sees it: what
// loading handed it (platform/linux/modules.h). Every module links
// modules/module_side.cpp and ends with TAVRINE_MODULE_EXPORTS.
#pragma once
#include "platform/linux/build_id.h"
#include "platform/linux/modules.h"

namespace tav::platform::modules {
// Keeps the host's table; false without one.
bool takeHost(const Host* host);
}  // namespace tav::platform::modules

// A module's table entry for a row (platform/linux/modules.h): the
// module's function of the same name. (A designator takes no
// parentheses.)
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define TAVRINE_MODULE_FILL(name, Result, params, args, reach) .name = name,

// The two symbols a module exports: its build and its entry, which gives
// `table`.
#define TAVRINE_MODULE_EXPORTS(table)                                                 \
  extern "C" __attribute__((visibility("default")))                                   \
  const char tavrine_module_build[] = TAVRINE_BUILD_ID;                               \
  extern "C" __attribute__((visibility("default"))) const void* tavrine_module_entry( \
      const ::tav::platform::modules::Host* host) {                                   \
    return ::tav::platform::modules::takeHost(host) ? &(table) : nullptr;             \
  }
