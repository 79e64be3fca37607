/*
 * Asks Windows for a beep and returns without awaiting its end.
 */
#include "platform/beep.h"

#include <windows.h>

namespace tav::platform {

void systemBeep() { MessageBeep(0xFFFFFFFFu); }

}  // namespace tav::platform
