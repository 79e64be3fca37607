#pragma once
#include <string>

namespace tav::platform {

// The computer's name, at most 99 characters; empty when unavailable.
std::u16string computerName();
// Major and minor version of the operating system (the kernel's on Linux).
void osVersion(int& major, int& minor);

}  // namespace tav::platform
