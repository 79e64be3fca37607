// The machine's network interfaces, as the three facts the connection
// type is decided from.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace tav::platform {

// Interface type numbers (the IANA ifType values).
inline constexpr std::uint32_t IFTYPE_OTHER = 1;
inline constexpr std::uint32_t IFTYPE_ETHERNET = 6;
inline constexpr std::uint32_t IFTYPE_LOOPBACK = 24;
inline constexpr std::uint32_t IFTYPE_WIRELESS_LAN = 71;

struct NetworkInterfaceInfo {
  std::uint32_t type;
  bool hardware;  // backed by a device, not a software interface
  bool up;        // operationally up
};

// Every interface in the system's order (interface index), or nothing
// when the list cannot be had. Linux reads <sysfs root>/class/net (see
// platform/linux/sysfs_root.h); Windows asks GetIfTable2.
std::optional<std::vector<NetworkInterfaceInfo>> listNetworkInterfaces();

}  // namespace tav::platform
