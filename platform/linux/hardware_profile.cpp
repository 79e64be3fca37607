#include "platform/hardware_profile.h"

#include <fstream>
#include <iterator>

namespace tav::platform {

std::optional<std::u16string> currentHardwareProfileGuid() { return std::nullopt; }

std::optional<std::string> machineIdentity() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
      text.pop_back();
    // An empty file or "uninitialized" means the identity is not set up yet.
    if (text.empty() || text == "uninitialized") continue;
    return text;
  }
  return std::nullopt;
}

}  // namespace tav::platform
