// Labels the calling thread for debuggers. Implemented per platform
// (platform/<os>/thread_name.cpp).
#pragma once

namespace tav {
void setThreadName(const char* name);
}
