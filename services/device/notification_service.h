#pragma once
#include <optional>
#include <string_view>

#include "bridge/service_registry.h"

namespace tav {

extern ServiceModule notificationService;

// The page's number for how the button dialog ended: button j gives
// j + 1, cancel -1, any other command c gives c - 99, a dialog that could
// not be shown -1.
int notificationResult(std::optional<int> command);

// How many beeps "beep" sounds for its argument text: the text without
// its first and last character, read as a leading decimal integer.
int beepCount(std::u16string_view args);

}  // namespace tav
