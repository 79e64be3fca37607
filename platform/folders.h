// Per-user folders and folder creation.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace tav::platform {

#ifdef _WIN32
inline constexpr char16_t PATH_SEPARATOR = u'\\';
#else
inline constexpr char16_t PATH_SEPARATOR = u'/';
#endif

// The folder under which the program keeps per-user data (the callers
// append the application's folder, platform/app_identity.h): the roaming application-data folder on
// Windows, $XDG_DATA_HOME (default ~/.local/share) on Linux.
std::optional<std::u16string> userDataFolder();
// `base` + separator + `relative`, where `relative` uses "/" and is turned
// into the platform's separators.
std::u16string pathJoin(std::u16string_view base, std::u16string_view relative);
// Creates the folder and its missing parents; an existing folder counts
// as success.
Status createFolderWithParents(std::u16string_view path);

}  // namespace tav::platform
