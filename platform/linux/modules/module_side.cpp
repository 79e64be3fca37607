#include "platform/linux/modules/module_side.h"

namespace tav::platform {

namespace {
const modules::Host* g_host = nullptr;
}  // namespace

bool modules::takeHost(const Host* host) {
  if (!host) return false;
  g_host = host;
  return true;
}

#ifdef TAVRINE_FAULT_INJECTION
// The module's sys:: calls read the program's table, so a test that
// changes an entry reaches the code in the module too.
sys::Calls& sys::calls() { return *g_host->calls; }
#endif

}  // namespace tav::platform
