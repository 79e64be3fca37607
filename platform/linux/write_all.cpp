// Kept apart from files.cpp: the backend modules take a copy of it.
#include <errno.h>

#include "platform/files.h"
#include "platform/syscalls.h"

namespace tav::platform {

Status writeAll(NativeFile file, const void* bytes, std::size_t count) {
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t n = sys::write(file, at, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::lastError(Operation::WRITE);
    if (n == 0) return Status(Operation::WRITE, ENOSPC);
    at += n;
    count -= static_cast<std::size_t>(n);
  }
  return Status();
}

}  // namespace tav::platform
