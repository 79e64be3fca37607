// The device hash handed to the application: a GUID in braces, stable for
// one machine (and, on Windows, one hardware profile).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tav::appcore {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex, version 4
// and RFC 4122 variant bits) derived from the machine's identity by a
// keyed hash, so the identity itself never reaches the page and other
// programs deriving from the same identity get unrelated values.
std::u16string guidFromMachineIdentity(std::string_view identity);

// The hardware profile's GUID where the platform has one, else the GUID
// derived from the machine's identity; nothing when neither exists.
std::optional<std::u16string> deviceHash();

}  // namespace tav::appcore
