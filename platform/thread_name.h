// Labels the calling thread for debuggers.
#pragma once

namespace tav::platform {
void setThreadName(const char* name);
}
