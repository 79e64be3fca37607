// Settings in the registry key HKEY_CURRENT_USER\Software\Halvo\Tavrine.
#include "platform/settings.h"

#include <windows.h>

#include <vector>

#include "platform/log.h"
#include "platform/win32/wide.h"

namespace tav::platform {

struct SettingsStore {
  HKEY key = nullptr;
  ~SettingsStore() {
    if (key) RegCloseKey(key);
  }
};

void SettingsStoreCloser::operator()(SettingsStore* s) const { std::unique_ptr<SettingsStore> owned(s); }

SettingsHandle settingsOpen(bool* existed) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Halvo\\Tavrine", 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                            &disposition);
  if (rc != ERROR_SUCCESS) {
    logFailure("settings store", u"HKEY_CURRENT_USER\\Software\\Halvo\\Tavrine",
               Status(Operation::OPEN, static_cast<int>(rc)));
    return nullptr;
  }
  SettingsHandle h(std::make_unique<SettingsStore>().release());
  h->key = key;
  if (existed) *existed = disposition == REG_OPENED_EXISTING_KEY;
  return h;
}

std::optional<std::u16string> settingsRead(SettingsStore& s, std::u16string_view name,
                                           std::size_t maxChars) {
  std::u16string n(name);
  std::vector<wchar_t> buf(maxChars + 1);
  DWORD type = 0;
  DWORD bytes = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
  if (RegQueryValueExW(s.key, wide(n), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                       &bytes) != ERROR_SUCCESS || type != REG_SZ)
    return std::nullopt;
  std::size_t chars = bytes / sizeof(wchar_t);
  if (chars > maxChars + 1) return std::nullopt;
  // The stored value need not carry its terminator.
  std::size_t len = 0;
  while (len < chars && buf[len]) ++len;
  if (len > maxChars) return std::nullopt;
  return fromWide(buf.data(), len);
}

bool settingsWrite(SettingsStore& s, std::u16string_view name, std::u16string_view value) {
  std::u16string n(name), v(value);
  return RegSetValueExW(s.key, wide(n), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                        static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
         RegFlushKey(s.key) == ERROR_SUCCESS;
}

}  // namespace tav::platform
