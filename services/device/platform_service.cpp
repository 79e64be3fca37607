// "Platform": lets the page switch the backbutton event off and on. The
// key handling that reads the flag is the host's.
#include "services/device/platform_service.h"

#include "bridge/action_table.h"

namespace tav {

namespace {

bool g_backButtonEnabled = true;

using ActionFn = void (*)();
constexpr NamedAction<ActionFn> ACTIONS[] = {
    {u"backButtonEventOn", [] { g_backButtonEnabled = true; }},
    {u"backButtonEventOff", [] { g_backButtonEnabled = false; }},
};

HResult platformExec(std::u16string_view, std::u16string_view action, std::u16string_view,
                     ResultSlot*) {
  ActionFn run = findAction(ACTIONS, action);
  if (!run) return HR_DISP_E_MEMBERNOTFOUND;
  run();
  return HR_S_OK;
}

}  // namespace

ServiceModule platformService = {u"Platform", platformExec, nullptr, nullptr, nullptr};

bool backButtonEnabled() { return g_backButtonEnabled; }

}  // namespace tav
