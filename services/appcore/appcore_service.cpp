#include "services/appcore/appcore_service.h"

#include <cstdint>
#include <string>

#include "bridge/action_table.h"
#include "bridge/host.h"
#include "bridge/json_reader.h"
#include "bridge/results.h"
#include "services/appcore/app_script.h"
#include "services/appcore/device_hash.h"
#include "services/common/button_dialog.h"

namespace tav {

namespace {

using ActionFn = HResult (*)(std::u16string_view callbackId, std::u16string_view args);

// Declared ahead because kActions needs their addresses before the definitions further down.
HResult getFullScreenStatus(std::u16string_view callbackId, std::u16string_view args);
HResult toggleFullScreen(std::u16string_view callbackId, std::u16string_view args);
HResult setFullScreen(std::u16string_view callbackId, std::u16string_view args);
HResult removeFullScreen(std::u16string_view callbackId, std::u16string_view args);
HResult showInputDialog(std::u16string_view callbackId, std::u16string_view args);
HResult getDeviceHash(std::u16string_view callbackId, std::u16string_view args);

// The page spells these names exactly so, misspellings included.
constexpr NamedAction<ActionFn> ACTIONS[] = {
    {u"encodeAppJsFile", appcore::encodeAppJsFile},
    {u"getAppJs", appcore::getAppJs},
    {u"executeAppCode", appcore::executeAppCode},
    {u"getFullSreenStatus", getFullScreenStatus},
    {u"toggleFullSreen", toggleFullScreen},
    {u"setFullsreen", setFullScreen},
    {u"removeFullsreen", removeFullScreen},
    {u"showInputDialog", showInputDialog},
    {u"getDeviceHash", getDeviceHash},
};

// Without a host, or without its isFullScreen entry, the answer is false: toggling and setting
// then try to enter, and removing does nothing.
bool inFullScreen() {
  const HostInterface* h = host();
  return h && h->isFullScreen && h->isFullScreen();
}

void enter() {
  if (const HostInterface* h = host(); h && h->enterFullScreen) h->enterFullScreen(false);
}

void leave() {
  if (const HostInterface* h = host(); h && h->leaveFullScreen) h->leaveFullScreen();
}

HResult getFullScreenStatus(std::u16string_view callbackId, std::u16string_view) {
  sendSuccess(callbackId, false, inFullScreen() ? u"1" : u"0");
  return HR_S_OK;
}

HResult toggleFullScreen(std::u16string_view, std::u16string_view) {
  if (inFullScreen())
    leave();
  else
    enter();
  return HR_S_OK;
}

// Checks the state first, so a repeated call while already in full screen does not enter again.
HResult setFullScreen(std::u16string_view, std::u16string_view) {
  if (!inFullScreen()) enter();
  return HR_S_OK;
}

HResult removeFullScreen(std::u16string_view, std::u16string_view) {
  if (inFullScreen()) leave();
  return HR_S_OK;
}

HResult showInputDialog(std::u16string_view callbackId, std::u16string_view args) {
  return answerButtonDialog(callbackId, args, inputDialogResult);
}

HResult getDeviceHash(std::u16string_view callbackId, std::u16string_view) {
  std::optional<std::u16string> hash = appcore::deviceHash();
  if (!hash) {
    sendError(callbackId, CALLBACK_ERROR, u"1");
    return HR_S_OK;
  }
  // The page receives a script literal, so the hash is quoted for the same single quotes that
  // enclose it.
  sendSuccess(callbackId, false, u"'" + quoteScriptText(*hash, u'\'') + u"'");
  return HR_S_OK;
}

HResult teskCoreExec(std::u16string_view callbackId, std::u16string_view action,
                     std::u16string_view args, ResultSlot*) {
  if (ActionFn run = findAction(ACTIONS, action)) return run(callbackId, args);
  // Unlike the other services, an unknown action is answered in the page.
  sendError(callbackId, CALLBACK_ERROR, u"1");
  return HR_S_OK;
}

}  // namespace

ServiceModule teskCoreService = {u"TeskCore", teskCoreExec, nullptr, nullptr, nullptr};

int inputDialogResult(std::optional<int> command) {
  // The missing command must be tested first, as the comparison dereferences it.
  if (!command || *command == BUTTON_DIALOG_ID_CANCEL) return -1;
  // Narrowing comes before the subtraction: 103 gives 3, while 65535 becomes -1 and gives -101.
  return static_cast<std::int16_t>(*command) - 100;
}

}  // namespace tav
