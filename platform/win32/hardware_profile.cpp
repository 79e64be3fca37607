#include "platform/hardware_profile.h"

#include <windows.h>

#include <type_traits>

#include "platform/handle.h"
#include "text/utf.h"
#include "text/wide.h"

namespace tav::platform {

std::optional<std::u16string> currentHardwareProfileGuid() {
  HW_PROFILE_INFOW info{};
  if (!GetCurrentHwProfileW(&info)) return std::nullopt;
  std::u16string guid = text::fromWide(info.szHwProfileGuid);
  if (guid.empty()) return std::nullopt;
  return guid;
}

std::optional<std::string> machineIdentity() {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
    return std::nullopt;
  Handle<std::remove_pointer_t<HKEY>, RegCloseKey> key(opened);
  wchar_t buf[128] = {};
  DWORD type = 0;
  DWORD bytes = sizeof buf - sizeof(wchar_t);
  LONG rc = RegQueryValueExW(key.get(), L"MachineGuid", nullptr, &type,
                             reinterpret_cast<BYTE*>(buf), &bytes);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  std::size_t len = 0;
  while (len < bytes / sizeof(wchar_t) && buf[len]) ++len;
  if (len == 0) return std::nullopt;
  return text::utf16ToUtf8(text::fromWide(buf, len));
}

}  // namespace tav::platform
