// "Platform": lets the page switch the backbutton event off and on. The
// key handling that reads the flag is the host's.
#include "services/device/platform_service.h"

namespace tav {

namespace {

bool g_backButtonEnabled = true;

HResult platformExec(std::u16string_view, std::u16string_view action, std::u16string_view,
                     ResultSlot*) {
  if (action == u"backButtonEventOn") {
    g_backButtonEnabled = true;
    return HR_S_OK;
  }
  if (action == u"backButtonEventOff") {
    g_backButtonEnabled = false;
    return HR_S_OK;
  }
  return HR_DISP_E_MEMBERNOTFOUND;
}

}  // namespace

ServiceModule platformService = {u"Platform", platformExec, nullptr, nullptr, nullptr};

bool backButtonEnabled() { return g_backButtonEnabled; }

}  // namespace tav
