#include "platform/system_info.h"

#include <windows.h>

#include "text/wide.h"

namespace tav::platform {

std::u16string computerName() {
  wchar_t buf[100];
  DWORD n = 100;
  if (!GetComputerNameW(buf, &n)) return {};
  return text::fromWide(buf, n);
}

void osVersion(int& major, int& minor) {
  OSVERSIONINFOW v{};
  // Must be set before the call, which uses the size to recognise the structure.
  v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  BOOL ok = GetVersionExW(&v);
#pragma GCC diagnostic pop
  major = ok ? static_cast<int>(v.dwMajorVersion) : 0;
  minor = ok ? static_cast<int>(v.dwMinorVersion) : 0;
}

}  // namespace tav::platform
