// Network interfaces from sysfs: /sys/class/net/<name> per interface.
// Hardware-backed interfaces have a `device` link (virtual ones live
// under /sys/devices/virtual and have none); `operstate` tells up; a
// `wireless` folder or a `phy80211` link marks wireless LAN; `type` 1
// (ARPHRD_ETHER) otherwise is Ethernet.
#include "platform/network.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/linux/sysfs_root.h"

namespace tav::platform {

namespace {

constexpr int ARPHRD_ETHER_TYPE = 1;
constexpr int ARPHRD_LOOPBACK_TYPE = 772;

bool entryExists(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(p, ec)) && !ec;
}

long readNumber(const std::filesystem::path& p, long fallback) {
  std::optional<std::string> line = readSysfsLine(p.string());
  if (!line || line->empty()) return fallback;
  char* end = nullptr;
  long v = std::strtol(line->c_str(), &end, 10);
  return end && *end == 0 ? v : fallback;
}

}  // namespace

std::optional<std::vector<NetworkInterfaceInfo>> listNetworkInterfaces() {
  std::filesystem::path net = std::filesystem::path(sysfsRoot()) / "class" / "net";
  std::error_code ec;
  std::filesystem::directory_iterator it(net, ec);
  if (ec) return std::nullopt;

  struct Row {
    long index;
    std::string name;
    NetworkInterfaceInfo info;
  };
  std::vector<Row> rows;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    const std::filesystem::path dir = it->path();
    Row row{readNumber(dir / "ifindex", LONG_MAX), dir.filename().string(), {}};
    bool wireless = entryExists(dir / "wireless") || entryExists(dir / "phy80211");
    long arpType = readNumber(dir / "type", -1);
    if (wireless)
      row.info.type = IFTYPE_WIRELESS_LAN;
    else if (arpType == ARPHRD_ETHER_TYPE)
      row.info.type = IFTYPE_ETHERNET;
    else if (arpType == ARPHRD_LOOPBACK_TYPE)
      row.info.type = IFTYPE_LOOPBACK;
    else
      row.info.type = IFTYPE_OTHER;
    row.info.hardware = entryExists(dir / "device");
    row.info.up = readSysfsLine((dir / "operstate").string()).value_or("") == "up";
    rows.push_back(std::move(row));
  }
  // The directory's order is arbitrary; the interface index is the
  // system's own order.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.index != b.index ? a.index < b.index : a.name < b.name;
  });
  std::vector<NetworkInterfaceInfo> out;
  out.reserve(rows.size());
  for (const Row& r : rows) out.push_back(r.info);
  return out;
}

}  // namespace tav::platform
