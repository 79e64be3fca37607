#include "platform/thread_name.h"

#include <pthread.h>
#include <unistd.h>

#include <cstring>

namespace tav::platform {

void setThreadName(const char* name) {
  // The main thread's name is the process's name on Linux (ps, pgrep,
  // the window manager's task lists): it keeps the program's.
  if (gettid() == getpid()) return;
  // The kernel keeps 15 characters.
  char shortName[16];
  std::strncpy(shortName, name, sizeof shortName - 1);
  shortName[sizeof shortName - 1] = 0;
  pthread_setname_np(pthread_self(), shortName);
}

}  // namespace tav::platform
