// Where the kernel's sysfs is read from: "/sys", or the folder named by
// the environment variable TAVRINE_SYSFS_ROOT, so tests can point the
// network and sensor readers at a fixture tree shaped like sysfs.
#pragma once
#include <optional>
#include <string>

namespace tav::platform {
std::string sysfsRoot();
// The first line of a small sysfs attribute file, without its line end;
// nothing when it cannot be read.
std::optional<std::string> readSysfsLine(const std::string& path);
}  // namespace tav::platform
