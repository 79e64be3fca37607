// The "FileTransfer" service: HTTP downloads into and uploads from the
// sandboxed file system.
#pragma once
#include "bridge/service_registry.h"

namespace tav {

extern ServiceModule fileTransferService;

}  // namespace tav
