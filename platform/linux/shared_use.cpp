#include "platform/shared_use.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/handle.h"
#include "text/utf.h"

namespace tav::platform {

bool SharedUse::claim(std::u16string_view path) {
  release();
  std::string lock = text::utf16ToUtf8(path) + ".lock";
  Fd fd(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return false;
  // An instance that is just removing the folder holds the lock alone;
  // wait for it, then share.
  int rc;
  do {
    rc = flock(fd.get(), LOCK_SH);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return false;
  file_ = std::move(fd);
  return true;
}

bool SharedUse::lastUser() {
  if (!file_) return false;
  return flock(file_.get(), LOCK_EX | LOCK_NB) == 0;
}

void SharedUse::release() { file_.reset(); }

}  // namespace tav::platform
