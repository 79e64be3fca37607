// What identifies this machine to the application: the current hardware
// profile's GUID where the platform has hardware profiles, and otherwise
// the system's own stable machine identity for the caller to derive one
// from.
#pragma once
#include <optional>
#include <string>

namespace tav::platform {

// The current hardware profile's GUID in braces, as the system gives it
// (Windows); nothing where there are no hardware profiles (Linux) or the
// system cannot say (Wine).
std::optional<std::u16string> currentHardwareProfileGuid();
// The machine's identity as the system keeps it: /etc/machine-id on Linux
// (with the D-Bus copy as fallback), the machine GUID of the
// cryptography settings on Windows. A secret of the machine: callers
// derive from it, never hand it out as it is.
std::optional<std::string> machineIdentity();

}  // namespace tav::platform
