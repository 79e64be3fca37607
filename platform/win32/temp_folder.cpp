#include "platform/temp_folder.h"

#include <windows.h>

#include "text/wide.h"

namespace tav::platform {

std::optional<std::u16string> captureTempFolder() {
  // The user's temporary folder is the user's own; room for 239 characters
  // as the capture state keeps it.
  wchar_t buf[239 + 1];
  DWORD n = GetTempPathW(static_cast<DWORD>(std::size(buf)), buf);
  if (n == 0 || n >= std::size(buf)) return std::nullopt;
  return text::fromWide(buf, n);
}

}  // namespace tav::platform
