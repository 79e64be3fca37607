// The "File" service: the sandboxed file system's sixteen actions.
#pragma once
#include "bridge/service_registry.h"

namespace tav {

extern ServiceModule fileService;

namespace file {
// Names and creates the two roots; 0 when the last creation succeeded.
int initRoots();
// Deletes the temporary root with everything in it.
void removeTemporaryRoot();
}  // namespace file

}  // namespace tav
