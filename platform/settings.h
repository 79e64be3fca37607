// The per-user settings store: the registry key Software\Halvo\Tavrine on
// Windows, a key file under $XDG_CONFIG_HOME/Halvo/Tavrine on Linux (for
// another application identifier, Software\<id> and $XDG_CONFIG_HOME/<id>;
// see platform/app_identity.h).
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/handle.h"

namespace tav::platform {

struct SettingsStore;
void settingsClose(SettingsStore* store);
using SettingsHandle = Handle<SettingsStore, settingsClose>;

// Opens the store, creating it when missing; `existed` tells whether it
// was there before. Null when it can be neither opened nor created.
SettingsHandle settingsOpen(bool* existed);
// A text value of at most maxChars characters (terminator not counted);
// nothing when absent, of another type, or longer.
std::optional<std::u16string> settingsRead(SettingsStore& store, std::u16string_view name,
                                           std::size_t maxChars);
// Writes a text value and makes it durable before returning.
bool settingsWrite(SettingsStore& store, std::u16string_view name, std::u16string_view value);

}  // namespace tav::platform
