// The folder for the files the user captures (photos, recordings).
#pragma once
#include <optional>
#include <string>

namespace tav::platform {

// Ends with the path separator; nothing when no safe folder can be had.
// Windows: the user's own temporary folder. Linux: the system's temporary
// folder ($TMPDIR, else /tmp) is shared by every user and capture files
// have predictable names, so they go into a private folder inside it,
// "tavrine-<uid>", mode 0700, made and checked without following a link:
// one that is a link, not a folder or owned by someone else is refused.
std::optional<std::u16string> captureTempFolder();

}  // namespace tav::platform
