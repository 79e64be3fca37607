#include <windows.h>

#include "platform/whole_file.h"
#include "text/wide.h"

namespace tav::platform {

std::optional<std::u16string> absolutePathFromCurrent(std::u16string_view relative) {
  std::u16string rel(relative);
  for (char16_t& c : rel)
    if (c == u'/') c = u'\\';
  wchar_t buf[MAX_PATH];
  DWORD n = GetFullPathNameW(text::wide(rel), MAX_PATH, buf, nullptr);
  if (n == 0 || n >= MAX_PATH) return std::nullopt;
  return text::fromWide(buf, n);
}

}  // namespace tav::platform
