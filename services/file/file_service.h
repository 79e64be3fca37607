// The "File" service: the sandboxed file system's sixteen actions.
#pragma once
#include <string_view>

#include "bridge/service_registry.h"

namespace tav {

extern ServiceModule fileService;

namespace file {
// The temporary root's folder name (the machine identifier), handed over
// before the service starts; with none there is no temporary root.
void setTemporaryRootName(std::u16string_view name);
// Names and creates the two roots; 0 when the last creation succeeded.
int initRoots();
// Deletes the temporary root with everything in it.
void removeTemporaryRoot();
}  // namespace file

}  // namespace tav
