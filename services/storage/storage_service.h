// "Storage": the native side of the page's Web SQL databases, one SQLite
// file per database name in the per-user database folder.
#pragma once
#include "bridge/service_registry.h"

namespace tav {

extern ServiceModule storageService;

}  // namespace tav
