// "Device": the machine identifier, kept in the settings store, and a
// short description of the device.
#include "services/device/device_service.h"

#include "bridge/action_table.h"
#include "bridge/results.h"
#include "platform/settings.h"
#include "platform/system_info.h"
#include "platform/uuid.h"

namespace tav {

namespace {

// Written by deviceInit only. machineIdentifier hands out a reference to it, so a caller that
// keeps the reference sees a later change.
std::u16string g_machineId;

constexpr std::u16string_view MACHINE_ID_VALUE = u"MachineID";
constexpr std::size_t UUID_CHARS = 36;

void getDeviceInfo(std::u16string_view callbackId) {
  int major = 0, minor = 0;
  platform::osVersion(major, minor);
  // The reply is a script object literal with bare keys and single-quoted strings, not strict
  // JSON.
  std::u16string msg = u"{uuid:'";
  msg += g_machineId;
  msg += u"',name:'";
  appendQuoted(msg, platform::computerName(), u'\'');
  msg += u"',platform:'Windows',version:'";
  appendDecimal(msg, major);
  msg += u'.';
  appendDecimal(msg, minor);
  msg += u"',tavrine:'2.1.0'}";
  sendSuccess(callbackId, false, msg);
}

using ActionFn = void (*)(std::u16string_view callbackId);
constexpr NamedAction<ActionFn> ACTIONS[] = {
    {u"getDeviceInfo", getDeviceInfo},
};

HResult deviceExec(std::u16string_view callbackId, std::u16string_view action, std::u16string_view,
                   ResultSlot*) {
  ActionFn run = findAction(ACTIONS, action);
  if (!run) return HR_DISP_E_MEMBERNOTFOUND;
  run(callbackId);
  return HR_S_OK;
}

}  // namespace

ServiceModule deviceService = {u"Device", deviceExec, deviceInit, nullptr, nullptr};

const std::u16string& machineIdentifier() { return g_machineId; }

int deviceInit() {
  g_machineId.clear();
  bool existed = false;
  platform::SettingsHandle store = platform::settingsOpen(&existed);
  if (!store) return -1;
  if (existed) {
    if (auto stored = platform::settingsRead(*store, MACHINE_ID_VALUE, UUID_CHARS)) {
      g_machineId = *stored;
      if (platform::uuidIsValid(*stored)) return 0;
    }
  }
  std::optional<std::u16string> fresh = platform::uuidCreate();
  if (!fresh) return -1;  // keeps whatever was read
  g_machineId = *fresh;
  platform::settingsWrite(*store, MACHINE_ID_VALUE, g_machineId);
  return 0;
}

}  // namespace tav
