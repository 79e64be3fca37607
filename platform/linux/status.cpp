/*
 * Turns errno into a Status and its text; lastError must run before another call overwrites errno.
 */
#include "platform/status.h"

#include <cerrno>
#include <cstring>

namespace tav::platform {

Status Status::lastError(Operation operation) { return Status(operation, errno); }

std::string Status::description() const {
  std::string out = std::strerror(code_);
  out.append(" (errno ").append(std::to_string(code_)).push_back(')');
  return out;
}

}  // namespace tav::platform
