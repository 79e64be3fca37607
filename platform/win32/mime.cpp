#include "platform/mime.h"

#include <windows.h>

#include <vector>

#include "platform/win32/wide.h"

namespace tav::platform {

std::optional<std::u16string> mediaTypeForExtension(std::u16string_view extension) {
  if (extension.empty()) return std::nullopt;
  std::u16string key(extension);
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, wide(key), 0, KEY_READ, &h) != ERROR_SUCCESS)
    return std::nullopt;
  std::optional<std::u16string> out;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(h, L"Content Type", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    // Room for a terminator the stored value may lack.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 2, L'\0');
    DWORD got = size;
    if (RegQueryValueExW(h, L"Content Type", nullptr, &type,
                         reinterpret_cast<BYTE*>(buf.data()), &got) == ERROR_SUCCESS) {
      buf[got / sizeof(wchar_t)] = L'\0';
      out = fromWide(buf.data());
    }
  }
  RegCloseKey(h);
  return out;
}

}  // namespace tav::platform
