#include "platform/mime.h"

#include <windows.h>

#include <type_traits>
#include <vector>

#include "platform/handle.h"
#include "text/wide.h"

namespace tav::platform {

std::optional<std::u16string> mediaTypeForExtension(std::u16string_view extension) {
  if (extension.empty()) return std::nullopt;
  std::u16string key(extension);
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, text::wide(key), 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return std::nullopt;
  Handle<std::remove_pointer_t<HKEY>, RegCloseKey> h(opened);
  std::optional<std::u16string> out;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(h.get(), L"Content Type", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    // Room for a terminator the stored value may lack.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 2, L'\0');
    DWORD got = size;
    if (RegQueryValueExW(h.get(), L"Content Type", nullptr, &type,
                         reinterpret_cast<BYTE*>(buf.data()), &got) == ERROR_SUCCESS) {
      buf[got / sizeof(wchar_t)] = L'\0';
      out = text::fromWide(buf.data());
    }
  }
  return out;
}

}  // namespace tav::platform
