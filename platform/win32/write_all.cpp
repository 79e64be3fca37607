#include <windows.h>

#include "platform/files.h"
#include "platform/syscalls.h"

namespace tav::platform {

Status writeAll(NativeFile file, const void* bytes, std::size_t count) {
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    // One call takes a DWORD's worth; a gigabyte keeps it well inside.
    DWORD piece = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
    DWORD written = 0;
    if (!sys::writeFile(static_cast<HANDLE>(file), at, piece, &written, nullptr))
      return Status::lastError(Operation::WRITE);
    if (written == 0) return Status(Operation::WRITE, ERROR_DISK_FULL);
    at += written;
    count -= written;
  }
  return Status();
}

}  // namespace tav::platform
