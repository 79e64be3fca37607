#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "bridge/service_registry.h"
#include "platform/network.h"

namespace tav {

extern ServiceModule networkStatusService;

// The connection type from the interface list: the first live (hardware
// and up) Ethernet interface, failing that the first live wireless one,
// failing that the first live one of any type; 0 for none or no list.
std::uint32_t connectionType(
    const std::optional<std::vector<platform::NetworkInterfaceInfo>>& list);
// "'none'", "'ethernet'", "'wifi'" or "'unknown'".
std::u16string_view connectionMessage(std::uint32_t type);

}  // namespace tav
