#include "platform/shared_use.h"

#include <windows.h>

#include <string>

#include "platform/handle.h"
#include "text/wide.h"

namespace tav::platform {

namespace {

// An instance that is removing the folder holds the lock file alone for
// as long as that takes.
constexpr int CLAIM_TRIES = 250;
constexpr DWORD CLAIM_WAIT_MS = 20;

}  // namespace

bool SharedUse::claim(std::u16string_view path) {
  release();
  lock_ = std::u16string(path) + u".lock";
  for (int i = 0; i < CLAIM_TRIES; ++i) {
    FileHandle h(CreateFileW(text::wide(lock_), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h) {
      file_ = std::move(h);
      return true;
    }
    if (GetLastError() != ERROR_SHARING_VIOLATION) return false;
    Sleep(CLAIM_WAIT_MS);
  }
  return false;
}

// Windows locks do not turn from shared to exclusive in place, so the
// test is whether the file opens without sharing once this instance's own
// handle is closed: it does only when no other instance holds it open.
bool SharedUse::lastUser() {
  if (!file_) return false;
  file_.reset();
  FileHandle alone(CreateFileW(text::wide(lock_), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!alone) return false;
  file_ = std::move(alone);
  return true;
}

void SharedUse::release() { file_.reset(); }

}  // namespace tav::platform
