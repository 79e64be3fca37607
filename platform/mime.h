// Media types of file names, from the system's registry of types.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tav::platform {

// The media type registered for an extension given with its leading dot
// (".txt"); nothing when the system knows none. Linux asks the shared MIME
// database, matching the extension without regard to case; Windows reads
// "Content Type" under HKEY_CLASSES_ROOT\<extension>.
std::optional<std::u16string> mediaTypeForExtension(std::u16string_view extension);

}  // namespace tav::platform
