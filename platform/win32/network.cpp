#include "platform/network.h"

// The interface table types need the IP definitions first.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include "platform/handle.h"

namespace tav::platform {

std::optional<std::vector<NetworkInterfaceInfo>> listNetworkInterfaces() {
  MIB_IF_TABLE2* raw = nullptr;
  DWORD status = GetIfTable2(&raw);
  // Released also after a failed call that gave a table.
  Handle<MIB_IF_TABLE2, FreeMibTable> table(raw);
  if (status != NO_ERROR || !table) return std::nullopt;
  std::vector<NetworkInterfaceInfo> out;
  out.reserve(table->NumEntries);
  for (ULONG i = 0; i < table->NumEntries; ++i) {
    const MIB_IF_ROW2& row = table->Table[i];
    out.push_back({static_cast<std::uint32_t>(row.Type),
                   row.InterfaceAndOperStatusFlags.HardwareInterface != 0,
                   row.OperStatus == IfOperStatusUp});
  }
  return out;
}

}  // namespace tav::platform
