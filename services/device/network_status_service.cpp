// "NetworkStatus": the kind of network connection, from a fresh look at
// the interfaces on every request.
#include "services/device/network_status_service.h"

#include "bridge/action_table.h"
#include "bridge/results.h"

namespace tav {

namespace {

HResult getConnectionInfo(std::u16string_view callbackId) {
  // The message brings its own single quotes, so the page gets a script string literal.
  sendSuccess(callbackId, false,
              connectionMessage(connectionType(platform::listNetworkInterfaces())));
  return HR_S_OK;
}

using ActionFn = HResult (*)(std::u16string_view callbackId);
constexpr NamedAction<ActionFn> ACTIONS[] = {
    {u"getConnectionInfo", getConnectionInfo},
};

HResult networkStatusExec(std::u16string_view callbackId, std::u16string_view action,
                          std::u16string_view, ResultSlot*) {
  if (ActionFn run = findAction(ACTIONS, action)) return run(callbackId);
  return HR_DISP_E_MEMBERNOTFOUND;
}

}  // namespace

ServiceModule networkStatusService = {u"NetworkStatus", networkStatusExec, nullptr, nullptr,
                                      nullptr};

std::uint32_t connectionType(
    const std::optional<std::vector<platform::NetworkInterfaceInfo>>& list) {
  // A missing list gives the same 0 as a list with no live interface, so the page sees 'none' for
  // both.
  if (!list) return 0;
  auto live = [](const platform::NetworkInterfaceInfo& i) { return i.hardware && i.up; };
  // The outer loop runs over the types, so list order cannot put wireless ahead of Ethernet: with
  // a live wireless interface listed first and a live Ethernet one second, Ethernet is returned.
  for (std::uint32_t wanted : {platform::IFTYPE_ETHERNET, platform::IFTYPE_WIRELESS_LAN})
    for (const auto& i : *list)
      if (live(i) && i.type == wanted) return wanted;
  // Reached only when no live interface is Ethernet or wireless, so a nonzero type returned here
  // is reported as 'unknown'.
  for (const auto& i : *list)
    if (live(i)) return i.type;
  return 0;
}

std::u16string_view connectionMessage(std::uint32_t type) {
  switch (type) {
    case 0: return u"'none'";
    case platform::IFTYPE_ETHERNET: return u"'ethernet'";
    case platform::IFTYPE_WIRELESS_LAN: return u"'wifi'";
    default: return u"'unknown'";
  }
}

}  // namespace tav
