/*
 * Keeps the one host table pointer; the table itself is not copied.
 */
#include "bridge/host.h"

namespace tav {

namespace {
const HostInterface* g_host = nullptr;
}

void setHost(const HostInterface* h) { g_host = h; }
const HostInterface* host() { return g_host; }

}  // namespace tav
