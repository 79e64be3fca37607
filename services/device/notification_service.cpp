// "Notification": the modal button dialog and the system beep.
#include "services/device/notification_service.h"

#include <chrono>
#include <climits>
#include <string>
#include <thread>

#include "bridge/action_table.h"
#include "bridge/json_reader.h"
#include "bridge/results.h"
#include "platform/beep.h"
#include "services/common/button_dialog.h"

namespace tav {

namespace {

HResult showDialog(std::u16string_view callbackId, std::u16string_view action,
                   std::u16string_view args);
HResult beep(std::u16string_view callbackId, std::u16string_view action, std::u16string_view args);
// Succeeds without effect, so a page that asks for it does not get the member-not-found error.
HResult vibrate(std::u16string_view, std::u16string_view, std::u16string_view) { return HR_S_OK; }

using ActionFn = HResult (*)(std::u16string_view callbackId, std::u16string_view action,
                             std::u16string_view args);
constexpr NamedAction<ActionFn> ACTIONS[] = {
    {u"alert", showDialog},
    {u"confirm", showDialog},
    {u"vibrate", vibrate},
    {u"beep", beep},
};

constexpr auto BEEP_PAUSE = std::chrono::milliseconds(100);

HResult showDialog(std::u16string_view callbackId, std::u16string_view, std::u16string_view args) {
  return answerButtonDialog(callbackId, args, notificationResult);
}

HResult beep(std::u16string_view, std::u16string_view, std::u16string_view args) {
  int count = beepCount(args);
  for (int i = 0; i < count; ++i) {
    platform::systemBeep();
    std::this_thread::sleep_for(BEEP_PAUSE);
  }
  return HR_S_OK;
}

HResult notificationExec(std::u16string_view callbackId, std::u16string_view action,
                         std::u16string_view args, ResultSlot*) {
  if (ActionFn run = findAction(ACTIONS, action)) return run(callbackId, action, args);
  return HR_DISP_E_MEMBERNOTFOUND;
}

// Space and U+0009 to U+000D, the set that isspace accepts in the C locale.
bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

ServiceModule notificationService = {u"Notification", notificationExec, nullptr, nullptr, nullptr};

int notificationResult(std::optional<int> command) {
  if (!command || *command == BUTTON_DIALOG_ID_CANCEL) return -1;
  // Button identifiers start at 100, so the first button gives 1 and the second 2. Enter with no
  // button focused sends 1 and gives -98.
  return static_cast<std::int16_t>(*command) - 99;
}

int beepCount(std::u16string_view args) {
  // Keeps size() - 2 below from wrapping round.
  if (args.size() < 2) return 0;
  // Drops the first and last characters, the brackets of the argument list, without checking them:
  // "[3]" leaves "3".
  std::u16string_view text = args.substr(1, args.size() - 2);
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // Out-of-range values saturate, as the runtime's conversion does.
  long long value = 0;
  // Stops at the first character that is not a digit, so "3,5" gives 3 and a text without leading
  // digits gives 0.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Capping in each round keeps value * 10 far from overflow. The cap is one above INT_MAX so
    // that INT_MIN can still be reached once negated; a positive value is brought down to INT_MAX
    // below.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<int>(value);
}

}  // namespace tav
