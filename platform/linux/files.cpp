#include "platform/files.h"
#include "platform/syscalls.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <memory>

#include "bridge/ascii.h"
#include "platform/utf.h"

namespace tav::platform {

namespace {

std::string toNative(std::u16string_view path) { return utf16ToUtf8(path); }

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct FreeDeleter {
  void operator()(char* p) const { free(p); }
};

std::int64_t millisecondsOf(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

bool removeTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
  bool ok = true;
  {
    DirHandle dir(opendir(path.c_str()));
    if (!dir) return false;
    while (dirent* e = readdir(dir.get())) {
      std::string_view name(e->d_name);
      if (name == "." || name == "..") continue;
      if (!removeTree(path + "/" + e->d_name)) ok = false;
    }
  }
  return rmdir(path.c_str()) == 0 && ok;
}

bool copyFileContent(const std::string& source, const std::string& destination, mode_t mode) {
  int in = sys::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = sys::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode & 07777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  std::vector<char> buf(std::size_t{1} << 20);
  bool ok = true;
  for (;;) {
    ssize_t n = sys::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = sys::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  if (::close(out) != 0) ok = false;
  return ok;
}

// Copies a tree; `followTop` follows a link given as the source itself (it
// was checked to stay inside the roots), links further down are copied as
// links so the copy never reads what they point at.
bool copyTree(const std::string& source, const std::string& destination, bool followTop) {
  struct stat st;
  if ((followTop ? stat(source.c_str(), &st) : lstat(source.c_str(), &st)) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    std::string target(PATH_MAX, '\0');
    ssize_t n = readlink(source.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return false;
    target.resize(static_cast<std::size_t>(n));
    unlink(destination.c_str());
    return symlink(target.c_str(), destination.c_str()) == 0;
  }
  if (S_ISDIR(st.st_mode)) {
    if (mkdir(destination.c_str(), st.st_mode & 07777) != 0 && errno != EEXIST) return false;
    DirHandle dir(opendir(source.c_str()));
    if (!dir) return false;
    bool ok = true;
    while (dirent* e = readdir(dir.get())) {
      std::string_view name(e->d_name);
      if (name == "." || name == "..") continue;
      if (!copyTree(source + "/" + e->d_name, destination + "/" + e->d_name, false)) ok = false;
    }
    return ok;
  }
  if (!S_ISREG(st.st_mode)) return false;
  return copyFileContent(source, destination, st.st_mode);
}

bool isInsideOrEqual(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == '/');
}

}  // namespace

std::optional<std::u16string> pathFromFileUrl(std::u16string& url) {
  constexpr std::u16string_view scheme = u"file://";
  if (!ascii::startsWithNoCase(url, scheme)) return std::nullopt;
  std::u16string_view rest = std::u16string_view(url).substr(scheme.size());
  if (rest.empty() || rest[0] != u'/') return std::nullopt;
  // Decode percent escapes as bytes of UTF-8; a "%" not followed by two
  // hex digits stays as it is.
  std::string bytes = utf16ToUtf8(rest);
  std::string decoded;
  decoded.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '%' && i + 2 < bytes.size() && ascii::isHexDigit(bytes[i + 1]) &&
        ascii::isHexDigit(bytes[i + 2])) {
      decoded.push_back(
          static_cast<char>(ascii::hexValue(bytes[i + 1]) * 16 + ascii::hexValue(bytes[i + 2])));
      i += 2;
    } else {
      decoded.push_back(bytes[i]);
    }
  }
  if (decoded.find('\0') != std::string::npos || !isValidUtf8(decoded)) return std::nullopt;
  std::u16string path = canonicalPath(utf8ToUtf16(decoded));
  if (path.size() > MAX_LOCAL_PATH) return std::nullopt;
  return path;
}

void restoreFileUrl(std::u16string&) {}

std::optional<std::u16string> fileUrlFromPath(std::u16string_view path) {
  if (path.empty() || path[0] != u'/') return std::nullopt;
  std::u16string url = u"file://";
  for (std::size_t i = 0; i < path.size(); ++i) {
    char16_t c = path[i];
    if (c == u'%' && i + 2 < path.size() && ascii::isHexDigit(path[i + 1]) &&
        ascii::isHexDigit(path[i + 2]))
      url.append(u"%25");
    else
      url.push_back(c);
  }
  if (url.size() > MAX_FILE_URL) return std::nullopt;
  return url;
}

std::u16string canonicalPath(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find(u'/', i);
    if (j == std::u16string_view::npos) j = path.size();
    std::u16string_view seg = path.substr(i, j - i);
    if (seg.empty() || seg == u".") {
    } else if (seg == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::u16string out;
  for (std::u16string_view seg : parts) {
    out.push_back(u'/');
    out.append(seg);
  }
  if (out.empty()) out.push_back(u'/');
  return out;
}

std::u16string_view pathNames(std::u16string_view path) { return path; }

std::optional<std::u16string> resolvedPath(std::u16string_view path) {
  std::string native = toNative(path);
  // Walk up to the longest leading part that exists (a dangling link
  // counts as existing, so realpath refuses it below).
  std::string head = native;
  std::string tail;
  struct stat st;
  while (lstat(head.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
    std::size_t slash = head.rfind('/');
    if (slash == std::string::npos || head == "/") return std::nullopt;
    tail.insert(0, head, slash, std::string::npos);
    head.resize(slash == 0 ? 1 : slash);
  }
  std::unique_ptr<char, FreeDeleter> real(realpath(head.c_str(), nullptr));
  if (!real) return std::nullopt;
  std::string out = real.get();
  if (out == "/" && !tail.empty()) out.clear();
  out += tail;
  return utf8ToUtf16(out);
}

ItemKind itemKind(std::u16string_view path) {
  struct stat st;
  if (stat(toNative(path).c_str(), &st) != 0) return ItemKind::MISSING;
  return S_ISDIR(st.st_mode) ? ItemKind::FOLDER : ItemKind::FILE;
}

Lookup lookupItem(std::u16string_view path, ItemInfo* info) {
  std::string native = toNative(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Lookup::NOT_FOUND;
    if (errno == ENAMETOOLONG) return Lookup::INVALID_NAME;
    return Lookup::FAILED;
  }
  if (info) {
    std::size_t slash = path.rfind(u'/');
    info->name = std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
    info->isDirectory = S_ISDIR(st.st_mode);
    info->size = info->isDirectory ? 0 : static_cast<std::int64_t>(st.st_size);
    info->modifiedMs = millisecondsOf(st);
  }
  return Lookup::FOUND;
}

Lookup listFolder(std::u16string_view path, std::vector<ListedItem>& items) {
  std::string native = toNative(path);
  DirHandle dir(opendir(native.c_str()));
  if (!dir) return errno == ENOENT ? Lookup::NOT_FOUND : Lookup::FAILED;
  int fd = dirfd(dir.get());
  errno = 0;
  while (dirent* e = readdir(dir.get())) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    ListedItem item;
    item.name = utf8ToUtf16(name);
    struct stat st;
    if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      item.isLink = S_ISLNK(st.st_mode);
      item.isDirectory = S_ISDIR(st.st_mode);
    }
    items.push_back(std::move(item));
  }
  return Lookup::FOUND;
}

bool isFolderEmpty(std::u16string_view path) {
  DirHandle dir(opendir(toNative(path).c_str()));
  if (!dir) return false;
  while (dirent* e = readdir(dir.get())) {
    std::string_view name(e->d_name);
    if (name != "." && name != "..") return false;
  }
  return true;
}

bool removeEmptyFolder(std::u16string_view path) { return rmdir(toNative(path).c_str()) == 0; }

namespace {

// The shell's copy and move make the destination's missing folders.
void makeParentFolders(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  std::string parent = path.substr(0, slash);
  struct stat st;
  if (stat(parent.c_str(), &st) == 0) return;
  makeParentFolders(parent);
  mkdir(parent.c_str(), 0700);
}

}  // namespace

bool copyItem(std::u16string_view source, std::u16string_view destination) {
  std::string src = toNative(source), dst = toNative(destination);
  makeParentFolders(dst);
  // A folder copied into itself would never end.
  std::unique_ptr<char, FreeDeleter> realSrc(realpath(src.c_str(), nullptr));
  if (auto realDst = resolvedPath(destination);
      realSrc && realDst && isInsideOrEqual(utf16ToUtf8(*realDst), realSrc.get()))
    return false;
  return copyTree(src, dst, true);
}

bool moveItem(std::u16string_view source, std::u16string_view destination) {
  std::string src = toNative(source), dst = toNative(destination);
  makeParentFolders(dst);
  if (sys::rename(src.c_str(), dst.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  // Another volume: copy, then remove the original.
  if (!copyTree(src, dst, false)) return false;
  return removeTree(src);
}

bool removeItem(std::u16string_view path) { return removeTree(toNative(path)); }

std::optional<std::uint64_t> freeBytesAvailable(std::u16string_view path) {
  struct statvfs vs;
  if (sys::statvfs(toNative(path).c_str(), &vs) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(vs.f_bavail) * vs.f_frsize;
}

// ---- File

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}
File::~File() { close(); }

bool File::open(std::u16string_view path, Mode mode) {
  close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case READ_EXISTING: flags |= O_RDONLY; break;
    case WRITE_ALWAYS: flags |= O_WRONLY | O_CREAT; break;
    case WRITE_EXISTING: flags |= O_WRONLY; break;
    case WRITE_NEW: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
  }
  int fd = sys::open(toNative(path).c_str(), flags, 0600);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool File::isOpen() const { return fd_ >= 0; }

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<std::uint64_t> File::size() {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::size_t> File::read(void* buffer, std::size_t count) {
  if (fd_ < 0) return std::nullopt;
  for (;;) {
    ssize_t n = sys::read(fd_, buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::nullopt;
  }
}

bool File::write(const void* bytes, std::size_t count) {
  if (fd_ < 0) return false;
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t n = sys::write(fd_, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool File::seek(std::int64_t position) {
  if (fd_ < 0 || position < 0) return false;
  return lseek(fd_, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

bool File::setEnd() {
  if (fd_ < 0) return false;
  off_t at = lseek(fd_, 0, SEEK_CUR);
  return at >= 0 && sys::ftruncate(fd_, at) == 0;
}

}  // namespace tav::platform
