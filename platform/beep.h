// The simple system beep.
#pragma once

namespace tav::platform {
// One beep: the display's bell on Linux when a display is open, else the
// terminal's bell when standard error is a terminal, else nothing; the
// simple beep on Windows. Returns at once.
void systemBeep();
}  // namespace tav::platform
