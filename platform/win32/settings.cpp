// Settings in the registry key HKEY_CURRENT_USER\Software\<settings path>:
// Software\Halvo\Tavrine for the host's own application identifier.
#include "platform/settings.h"

#include <windows.h>

#include <type_traits>
#include <vector>

#include "platform/app_identity.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "text/wide.h"

namespace tav::platform {

struct SettingsStore {
  Handle<std::remove_pointer_t<HKEY>, RegCloseKey> key;
};

void settingsClose(SettingsStore* s) { delete s; }

SettingsHandle settingsOpen(bool* existed) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  std::u16string path = u"Software\\";
  for (char16_t c : appSettingsPath()) path.push_back(c == u'/' ? u'\\' : c);
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, text::wide(path), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                            &disposition);
  if (rc != ERROR_SUCCESS) {
    logFailure("settings store", u"HKEY_CURRENT_USER\\" + path,
               Status(Operation::OPEN, static_cast<int>(rc)));
    return nullptr;
  }
  SettingsHandle h(new SettingsStore);
  h->key.reset(key);
  if (existed) *existed = disposition == REG_OPENED_EXISTING_KEY;
  return h;
}

std::optional<std::u16string> settingsRead(SettingsStore& s, std::u16string_view name,
                                           std::size_t maxChars) {
  std::u16string n(name);
  std::vector<wchar_t> buf(maxChars + 1);
  DWORD type = 0;
  DWORD bytes = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
  if (RegQueryValueExW(s.key.get(), text::wide(n), nullptr, &type,
                       reinterpret_cast<BYTE*>(buf.data()), &bytes) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  std::size_t chars = bytes / sizeof(wchar_t);
  if (chars > maxChars + 1) return std::nullopt;
  // The stored value need not carry its terminator.
  std::size_t len = 0;
  while (len < chars && buf[len]) ++len;
  if (len > maxChars) return std::nullopt;
  return text::fromWide(buf.data(), len);
}

bool settingsWrite(SettingsStore& s, std::u16string_view name, std::u16string_view value) {
  std::u16string n(name), v(value);
  return RegSetValueExW(s.key.get(), text::wide(n), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(v.c_str()),
                        static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
         RegFlushKey(s.key.get()) == ERROR_SUCCESS;
}

}  // namespace tav::platform
