/*
 * Registers the built-in GResource bundle under a once flag, so concurrent first callers wait
 * until it is registered.
 */
#include "platform/linux/resources/resources.h"

#include <gio/gio.h>

#include <mutex>

extern "C" void tavrine_resources_register_resource(void);

namespace tav::platform {

void ensureResources() {
  static std::once_flag once;
  std::call_once(once, [] { tavrine_resources_register_resource(); });
}

}  // namespace tav::platform
