// Whole files read and written in one piece, and paths relative to the
// process's current directory: the application core's script files.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace tav::platform {

// The absolute path of `relative` (written with "/") against the current
// directory, in the platform's separators. Nothing when the current
// directory is unknown or, on Windows, the result needs more than 259
// characters.
std::optional<std::u16string> absolutePathFromCurrent(std::u16string_view relative);
// The file's whole content; nothing when it cannot be opened or read.
// Opened without sharing on Windows.
Result<std::string> readWholeFile(std::u16string_view path);
// Creates the file (emptying one that exists) and writes all the bytes;
// fails when it cannot be created or written. The file is created even
// when the write then fails.
Status writeWholeFile(std::u16string_view path, std::string_view bytes);

}  // namespace tav::platform
