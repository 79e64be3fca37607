#include "platform/system_info.h"

#include <glib.h>
#include <sys/utsname.h>

#include <cstdio>

#include "platform/utf.h"

namespace tav::platform {

std::u16string computerName() {
  std::u16string name = utf8ToUtf16(g_get_host_name());
  if (name.size() > 99) name.resize(99);
  return name;
}

void osVersion(int& major, int& minor) {
  major = minor = 0;
  struct utsname u;
  if (uname(&u) != 0) return;
  if (std::sscanf(u.release, "%d.%d", &major, &minor) < 2) minor = 0;
}

}  // namespace tav::platform
