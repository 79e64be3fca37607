/*
 * Reads and writes files in one piece and joins relative paths to the working directory. UTF-16
 * paths become UTF-8 for the system calls. Both transfers loop because one call may move fewer
 * bytes than asked, and a guard closes the descriptor on early returns.
 */
#include "platform/whole_file.h"
#include "platform/syscalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/utf.h"

namespace tav::platform {

namespace {

struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

std::optional<std::string> currentDirectory() {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) {
      buf.resize(std::char_traits<char>::length(buf.c_str()));
      return buf;
    }
    // ERANGE means the buffer is too small, so it doubles from 256 bytes; the last try has 2 MiB.
    if (errno != ERANGE || buf.size() > (1u << 20)) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

std::optional<std::u16string> absolutePathFromCurrent(std::u16string_view relative) {
  if (!relative.empty() && relative.front() == u'/') return std::u16string(relative);
  std::optional<std::string> cwd = currentDirectory();
  if (!cwd) return std::nullopt;
  std::u16string out = utf8ToUtf16(*cwd);
  // In the root directory "a" becomes "/a", not "//a".
  if (out.empty() || out.back() != u'/') out.push_back(u'/');
  out.append(relative);
  return out;
}

std::optional<std::string> readWholeFile(std::u16string_view path) {
  std::string p = utf16ToUtf8(path);
  FdCloser f{sys::open(p.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // The size is fixed here, so bytes appended to the file later are not read.
  std::string content(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = sys::read(f.fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;  // the file shrank meanwhile: keep what was read
    done += static_cast<std::size_t>(n);
  }
  content.resize(done);
  return content;
}

bool writeWholeFile(std::u16string_view path, std::string_view bytes) {
  std::string p = utf16ToUtf8(path);
  FdCloser f{sys::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
  if (f.fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = sys::write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  // Taken from the guard so the descriptor is closed only once, here, where a write error reported
  // by close can still fail the call.
  int fd = f.fd;
  f.fd = -1;
  return ::close(fd) == 0;
}

}  // namespace tav::platform
