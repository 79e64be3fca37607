#include "platform/staged_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>

#include "platform/files.h"
#include "platform/syscalls.h"
#include "text/utf.h"

namespace tav::platform {

namespace {

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A hidden name that no other transfer of this or another process uses.
std::string stagingPath(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned mix = static_cast<unsigned>(getpid()) * 2654435761u ^
                 static_cast<unsigned>(now.tv_nsec) ^ (counter.fetch_add(1) << 20);
  char name[32];
  std::snprintf(name, sizeof name, "/.tavrine-%08x.part", mix);
  return folder + name;
}

}  // namespace

StagedFile::~StagedFile() { discard(); }

Status StagedFile::open(std::u16string_view target) {
  discard();
  std::u16string path = pathWithLinksResolved(target).value_or(std::u16string(target));
  std::string native = text::utf16ToUtf8(path);
  struct stat st;
  bool exists = stat(native.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Status(Operation::OPEN, EISDIR);
  std::string folder = folderOf(native);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string staging = stagingPath(folder);
    int fd = sys::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Status::lastError(Operation::OPEN);
    }
    file_.reset(fd);
    // The new content keeps the permissions of the file it replaces.
    if (exists) fchmod(fd, st.st_mode & 07777);
    target_ = path;
    staging_ = text::utf8ToUtf16(staging);
    return Status();
  }
  return Status(Operation::OPEN, EEXIST);
}

Status StagedFile::write(const void* bytes, std::size_t count) {
  if (!file_) return Status(Operation::WRITE, EBADF);
  return writeAll(file_.get(), bytes, count);
}

Status StagedFile::commit() {
  if (!file_) return Status(Operation::FLUSH, EBADF);
  std::string staging = text::utf16ToUtf8(staging_);
  std::string target = text::utf16ToUtf8(target_);
  // A file system that reserves space late reports a full disk at the
  // flush or the close, not at the write.
  Status done;
  if (sys::fsync(file_.get()) != 0) done = Status::lastError(Operation::FLUSH);
  if (::close(file_.release()) != 0 && done) done = Status::lastError(Operation::CLOSE);
  if (done && sys::rename(staging.c_str(), target.c_str()) != 0)
    done = Status::lastError(Operation::MOVE);
  if (!done) {
    discard();
    return done;
  }
  staging_.clear();
  // The rename lasts once the folder is on disk too.
  Fd folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) sys::fsync(folder.get());
  return Status();
}

void StagedFile::discard() {
  file_.reset();
  if (!staging_.empty()) ::unlink(text::utf16ToUtf8(staging_).c_str());
  staging_.clear();
}

}  // namespace tav::platform
