/*
 * Closes a Win32 handle behind a signature free of Windows types.
 */
#include "platform/handle.h"

#include <windows.h>

namespace tav::platform {

void closeWin32Handle(void* handle) { CloseHandle(handle); }

}  // namespace tav::platform
