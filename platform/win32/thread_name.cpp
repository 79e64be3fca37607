#include "platform/thread_name.h"

#include <windows.h>

namespace tav::platform {

void setThreadName(const char* name) {
  // The debugger convention is an exception caught by SEH, which GCC
  // cannot write; the thread description API gives debuggers the same
  // label where it exists.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto fn = kernel ? reinterpret_cast<SetDescription>(
                         reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")))
                   : nullptr;
  if (!fn) return;
  wchar_t wideName[64];
  int n = MultiByteToWideChar(CP_UTF8, 0, name, -1, wideName, 64);
  if (n > 0) fn(GetCurrentThread(), wideName);
}

}  // namespace tav::platform
