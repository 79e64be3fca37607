#include "platform/system_info.h"

#include <glib.h>
#include <sys/utsname.h>

#include <cstdio>

#include "text/utf.h"

namespace tav::platform {

std::u16string computerName() {
  std::u16string name = text::utf8ToUtf16(g_get_host_name());
  if (name.size() > 99) name.resize(99);
  return name;
}

// The running kernel's release cannot change while the process runs;
// asked for with every device description, it is read once.
void osVersion(int& major, int& minor) {
  struct Version {
    int major = 0, minor = 0;
  };
  static const Version running = [] {
    Version v;
    struct utsname u;
    if (uname(&u) != 0) return v;
    if (std::sscanf(u.release, "%d.%d", &v.major, &v.minor) < 2) v.minor = 0;
    return v;
  }();
  major = running.major;
  minor = running.minor;
}

}  // namespace tav::platform
