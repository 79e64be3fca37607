#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tav::platform {

// A new random UUID in canonical lowercase form (8-4-4-4-12, no braces).
std::optional<std::u16string> uuidCreate();
// Whether the text is a UUID in canonical form (either letter case).
bool uuidIsValid(std::u16string_view text);

}  // namespace tav::platform
