#include "platform/shared_use.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/utf.h"

namespace tav::platform {

SharedUse::~SharedUse() { release(); }

bool SharedUse::claim(std::u16string_view path) {
  release();
  std::string lock = utf16ToUtf8(path) + ".lock";
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // An instance that is just removing the folder holds the lock alone;
  // wait for it, then share.
  int rc;
  do {
    rc = flock(fd, LOCK_SH);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool SharedUse::lastUser() {
  if (fd_ < 0) return false;
  return flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

void SharedUse::release() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  fd_ = -1;
}

}  // namespace tav::platform
