#include <pthread.h>

#include <cstring>

#include "platform/thread_name.h"

namespace tav::platform {

void setThreadName(const char* name) {
  // The kernel keeps 15 characters.
  char shortName[16];
  std::strncpy(shortName, name, sizeof shortName - 1);
  shortName[sizeof shortName - 1] = 0;
  pthread_setname_np(pthread_self(), shortName);
}

}  // namespace tav::platform
