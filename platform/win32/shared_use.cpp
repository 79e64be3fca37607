#include "platform/shared_use.h"

#include <windows.h>

#include <string>

#include "platform/handle.h"
#include "platform/win32/wide.h"

namespace tav::platform {

namespace {

bool lockFile(HANDLE h, DWORD flags) {
  OVERLAPPED at{};
  return LockFileEx(h, flags, 0, 1, 0, &at) != 0;
}

}  // namespace

bool SharedUse::claim(std::u16string_view path) {
  release();
  std::u16string lock(path);
  lock += u".lock";
  FileHandle h(CreateFileW(wide(lock), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  // Shared, waiting for an instance that is removing the folder.
  if (!lockFile(h.get(), 0)) return false;
  file_ = std::move(h);
  return true;
}

bool SharedUse::lastUser() {
  if (!file_) return false;
  HANDLE h = file_.get();
  OVERLAPPED at{};
  UnlockFileEx(h, 0, 1, 0, &at);
  if (lockFile(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)) return true;
  lockFile(h, 0);
  return false;
}

void SharedUse::release() { file_.reset(); }

}  // namespace tav::platform
