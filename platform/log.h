// One line on standard error for each failure worth a user's attention,
// written only when the process starts with TAVRINE_LOG=1 in its
// environment (read once). The answers to the page are the same either
// way; the log says why, so a permission problem reads apart from a
// missing folder.
#pragma once
#include <string_view>

#include "platform/status.h"

namespace tav::platform {

bool loggingEnabled();
// "tavrine: <what> <path>: <operation> failed: <description>".
void logFailure(std::string_view what, std::u16string_view path, const Status& status);
// For failures whose cause is a library's message rather than a system code.
void logFailure(std::string_view what, std::string_view path, std::string_view reason);

}  // namespace tav::platform
