#include "platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/folders.h"
#include "platform/handle.h"
#include "platform/syscalls.h"
#include "text/ascii.h"
#include "text/utf.h"

namespace tav::platform {

namespace fs = std::filesystem;

namespace {

std::string toNative(std::u16string_view path) { return text::utf16ToUtf8(path); }

using DirHandle = Handle<DIR, closedir>;

// A "%" followed by two hex digits would read as an escape, so the file
// URL writes it as "%25".
bool readsAsEscape(std::u16string_view path, std::size_t i) {
  return path[i] == u'%' && i + 2 < path.size() && ascii::isHexDigit(path[i + 1]) &&
         ascii::isHexDigit(path[i + 2]);
}

std::size_t fileUrlLength(std::u16string_view path) {
  std::size_t length = FILE_URL_PREFIX.size() + path.size();
  for (std::size_t i = 0; i < path.size(); ++i)
    if (readsAsEscape(path, i)) length += 2;
  return length;
}

std::int64_t millisecondsOf(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

Status failure(Operation operation, const std::error_code& error) {
  return Status(operation, error.value());
}

Status removeTree(const std::string& path) {
  std::error_code error;
  // remove_all takes a missing item for one already removed.
  if (!fs::exists(fs::symlink_status(path, error))) return Status(Operation::REMOVE, ENOENT);
  fs::remove_all(path, error);
  return error ? failure(Operation::REMOVE, error) : Status();
}

bool allZeros(const char* bytes, std::size_t count) {
  return count == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

// Writes the piece read at `at` to the same place in `out`, leaving out
// the blocks that hold only zeros, so they stay holes there.
Status writeLeavingHoles(int out, off_t at, const char* bytes, std::size_t count) {
  constexpr std::size_t BLOCK = 4096;
  auto blockAt = [&](std::size_t i) { return std::min(BLOCK, count - i); };
  for (std::size_t i = 0; i < count;) {
    if (allZeros(bytes + i, blockAt(i))) {
      i += blockAt(i);
      continue;
    }
    std::size_t end = i + blockAt(i);
    while (end < count && !allZeros(bytes + end, blockAt(end))) end += blockAt(end);
    off_t place = at + static_cast<off_t>(i);
    if (sys::lseek(out, place, SEEK_SET) != place) return Status::lastError(Operation::SEEK);
    if (Status written = writeAll(out, bytes + i, end - i); !written) return written;
    i = end;
  }
  return Status();
}

// Copies the bytes from `from` up to `to` to the same place in `out`.
Status copyRange(int in, int out, off_t from, off_t to, std::vector<char>& buf) {
  if (sys::lseek(in, from, SEEK_SET) != from) return Status::lastError(Operation::SEEK);
  for (off_t at = from; at < to;) {
    auto want = static_cast<std::size_t>(std::min<off_t>(to - at, static_cast<off_t>(buf.size())));
    ssize_t n = sys::read(in, buf.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::lastError(Operation::READ);
    if (n == 0) break;  // the file got shorter meanwhile
    if (Status written = writeLeavingHoles(out, at, buf.data(), static_cast<std::size_t>(n));
        !written)
      return written;
    at += n;
  }
  return Status();
}

// Copies a file's content keeping it sparse: only the ranges that hold
// data are read (a page can make a terabyte of holes with one "truncate"),
// and the copy gets its length at the end. The bytes go through the
// system-call seam, so tests can fail them.
Status copyFileContent(const std::string& source, const std::string& destination, mode_t mode) {
  Fd in(sys::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return Status::lastError(Operation::OPEN);
  Fd out(sys::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode & 07777));
  if (!out) return Status::lastError(Operation::OPEN);
  struct stat st;
  if (fstat(in.get(), &st) != 0) return Status::lastError(Operation::LOOK_UP);
  const off_t size = st.st_size;
  std::vector<char> buf(std::size_t{1} << 20);
  for (off_t at = 0; at < size;) {
    off_t data = sys::lseek(in.get(), at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // only a hole from here to the end
    // A file system without the hole search: every byte is read.
    off_t end = size;
    if (data < 0) {
      data = at;
    } else if (off_t hole = sys::lseek(in.get(), data, SEEK_HOLE); hole > data && hole < size) {
      end = hole;
    }
    if (data >= size) break;
    if (Status copied = copyRange(in.get(), out.get(), data, end, buf); !copied) return copied;
    at = end;
  }
  if (sys::ftruncate(out.get(), size) != 0) return Status::lastError(Operation::SET_END);
  if (::close(out.release()) != 0) return Status::lastError(Operation::CLOSE);
  return Status();
}

// The bytes a copy of the tree takes on disk at most: what its files hold
// allocated, holes left out (folders and links aside).
std::uint64_t allocatedBytes(const std::string& source, bool followTop) {
  struct stat st;
  if ((followTop ? stat(source.c_str(), &st) : lstat(source.c_str(), &st)) != 0) return 0;
  if (S_ISREG(st.st_mode)) return static_cast<std::uint64_t>(st.st_blocks) * 512;
  if (!S_ISDIR(st.st_mode)) return 0;
  std::uint64_t total = 0;
  std::error_code error;
  fs::recursive_directory_iterator walk(source, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error))
    if (lstat(walk->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      total += static_cast<std::uint64_t>(st.st_blocks) * 512;
  return total;
}

// Refuses a copy that cannot fit the room left on the destination's
// volume, before a byte is written. A file it replaces gives its room back.
Status roomForCopy(const std::string& source, bool followTop, const std::string& destination) {
  // The nearest folder that exists already tells the volume.
  std::string parent = destination;
  struct statvfs vs;
  do {
    std::size_t slash = parent.rfind('/');
    parent.resize(slash == std::string::npos || slash == 0 ? 1 : slash);
    if (sys::statvfs(parent.c_str(), &vs) == 0) break;
    if (errno != ENOENT || parent == "/") return Status();  // no check then
  } while (true);
  std::uint64_t room = static_cast<std::uint64_t>(vs.f_bavail) * vs.f_frsize;
  struct stat st;
  if (lstat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    room += static_cast<std::uint64_t>(st.st_blocks) * 512;
  if (allocatedBytes(source, followTop) > room) return Status(Operation::COPY, ENOSPC);
  return Status();
}

// One item of a tree copy, never followed when it is a link: links are
// copied as links so the copy never reads what they point at.
Status copyOne(const fs::path& source, const fs::path& destination, const struct stat& st) {
  std::error_code error;
  if (S_ISLNK(st.st_mode)) {
    fs::remove(destination, error);
    fs::copy_symlink(source, destination, error);
    return error ? failure(Operation::LINK, error) : Status();
  }
  if (S_ISDIR(st.st_mode)) {
    if (mkdir(destination.c_str(), st.st_mode & 07777) != 0 && errno != EEXIST)
      return Status::lastError(Operation::MAKE_FOLDER);
    return Status();
  }
  if (!S_ISREG(st.st_mode)) return Status(Operation::COPY, EINVAL);
  return copyFileContent(source, destination, st.st_mode);
}

// Copies a tree; `followTop` follows a link given as the source itself (it
// was checked to stay inside the roots), links further down are copied as
// links. Stops at the first failure.
Status copyTree(const std::string& source, const std::string& destination, bool followTop) {
  struct stat st;
  if ((followTop ? stat(source.c_str(), &st) : lstat(source.c_str(), &st)) != 0)
    return Status::lastError(Operation::LOOK_UP);
  if (Status top = copyOne(source, destination, st); !top || !S_ISDIR(st.st_mode)) return top;
  std::error_code error;
  fs::recursive_directory_iterator walk(source, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const fs::path& from = walk->path();
    if (lstat(from.c_str(), &st) != 0) return Status::lastError(Operation::LOOK_UP);
    if (Status one = copyOne(from, destination / from.lexically_relative(source), st); !one)
      return one;
  }
  return error ? failure(Operation::LIST, error) : Status();
}

bool isInsideOrEqual(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == '/');
}

}  // namespace

std::optional<std::u16string> pathFromFileUrl(std::u16string& url) {
  constexpr std::u16string_view SCHEME = u"file://";
  if (!ascii::startsWithNoCase(url, SCHEME)) return std::nullopt;
  std::u16string_view rest = std::u16string_view(url).substr(SCHEME.size());
  if (rest.empty() || rest[0] != u'/') return std::nullopt;
  // Decode percent escapes as bytes of UTF-8; a "%" not followed by two
  // hex digits stays as it is.
  std::string bytes = text::utf16ToUtf8(rest);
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
  if (decoded.find('\0') != std::string::npos || !text::isValidUtf8(decoded)) return std::nullopt;
  std::u16string path = canonicalPath(text::utf8ToUtf16(decoded));
  if (!pathFits(path)) return std::nullopt;
  return path;
}

void restoreFileUrl(std::u16string&) {}

std::optional<std::u16string> fileUrlFromPath(std::u16string_view path) {
  if (path.empty() || path[0] != u'/') return std::nullopt;
  if (fileUrlLength(path) > MAX_FILE_URL) return std::nullopt;
  std::u16string url(FILE_URL_PREFIX);
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (readsAsEscape(path, i))
      url.append(u"%25");
    else
      url.push_back(path[i]);
  }
  return url;
}

bool pathFits(std::u16string_view path) {
  if (path.size() > MAX_LOCAL_PATH || fileUrlLength(path) > MAX_FILE_URL) return false;
  for (std::size_t start = 0; start < path.size();) {
    std::size_t end = path.find(u'/', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (text::utf16ToUtf8(path.substr(start, end - start)).size() > NAME_MAX) return false;
    start = end + 1;
  }
  return true;
}

bool treeFitsAt(std::u16string_view source, std::u16string_view destination) {
  if (!pathFits(destination)) return false;
  std::string top = toNative(source);
  if (itemKind(source) != ItemKind::FOLDER) return true;
  std::u16string place(destination);
  std::error_code error;
  fs::recursive_directory_iterator walk(top, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    place.resize(destination.size());
    place += text::utf8ToUtf16(std::string_view(walk->path().native()).substr(top.size()));
    if (!pathFits(place)) return false;
  }
  // A tree that cannot be listed fails in the copy itself, which says why.
  return true;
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

std::optional<std::u16string> pathWithLinksResolved(std::u16string_view path) {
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
  Handle<char, free> real(realpath(head.c_str(), nullptr));
  if (!real) return std::nullopt;
  std::string out = real.get();
  if (out == "/" && !tail.empty()) out.clear();
  out += tail;
  return text::utf8ToUtf16(out);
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
    item.name = text::utf8ToUtf16(name);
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

Status removeEmptyFolder(std::u16string_view path) {
  if (rmdir(toNative(path).c_str()) != 0) return Status::lastError(Operation::REMOVE);
  return Status();
}

namespace {

// The shell's copy and move make the destination's missing folders; when
// that fails the copy or move itself then reports why.
void makeParentFolders(std::u16string_view path) {
  std::size_t slash = path.rfind(u'/');
  if (slash != std::u16string_view::npos && slash > 0)
    createFolderWithParents(path.substr(0, slash));
}

}  // namespace

Status copyItem(std::u16string_view source, std::u16string_view destination) {
  std::string src = toNative(source), dst = toNative(destination);
  // A folder copied into itself would never end.
  std::error_code error;
  fs::path realSrc = fs::canonical(src, error);
  if (auto realDst = pathWithLinksResolved(destination);
      !error && realDst && isInsideOrEqual(text::utf16ToUtf8(*realDst), realSrc.native()))
    return Status(Operation::COPY, EINVAL);
  if (Status room = roomForCopy(src, true, dst); !room) return room;
  makeParentFolders(destination);
  return copyTree(src, dst, true);
}

Status moveItem(std::u16string_view source, std::u16string_view destination) {
  std::string src = toNative(source), dst = toNative(destination);
  makeParentFolders(destination);
  if (sys::rename(src.c_str(), dst.c_str()) == 0) return Status();
  if (errno != EXDEV) return Status::lastError(Operation::MOVE);
  // Another volume: copy, then remove the original. A copy that fails
  // leaves no half of the item at the destination.
  if (Status room = roomForCopy(src, false, dst); !room) return room;
  if (Status copied = copyTree(src, dst, false); !copied) {
    std::error_code ignored;
    fs::remove_all(dst, ignored);
    return copied;
  }
  return removeTree(src);
}

Status removeItem(std::u16string_view path) { return removeTree(toNative(path)); }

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

Status File::open(std::u16string_view path, Mode mode) {
  close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case READ_EXISTING: flags |= O_RDONLY; break;
    case WRITE_ALWAYS: flags |= O_WRONLY | O_CREAT; break;
    case WRITE_EXISTING: flags |= O_WRONLY; break;
    case WRITE_NEW: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    case WRITE_REPLACE: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
  }
  // The page's files are private to the user; a replaced whole file (a
  // script written for other programs) gets the usual permissions.
  Fd fd(sys::open(toNative(path).c_str(), flags, mode == WRITE_REPLACE ? 0666 : 0600));
  if (!fd) return Status::lastError(Operation::OPEN);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return Status::lastError(Operation::OPEN);
  if (S_ISDIR(st.st_mode)) return Status(Operation::OPEN, EISDIR);
  fd_ = fd.release();
  return Status();
}

bool File::isOpen() const { return fd_ >= 0; }

Status File::close() {
  if (fd_ < 0) return Status();
  int result = ::close(std::exchange(fd_, -1));
  return result == 0 ? Status() : Status::lastError(Operation::CLOSE);
}

std::optional<std::uint64_t> File::size() {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

Result<std::size_t> File::read(void* buffer, std::size_t count) {
  if (fd_ < 0) return Status(Operation::READ, EBADF);
  for (;;) {
    ssize_t n = sys::read(fd_, buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return Status::lastError(Operation::READ);
  }
}

Status File::write(const void* bytes, std::size_t count) {
  if (fd_ < 0) return Status(Operation::WRITE, EBADF);
  return writeAll(fd_, bytes, count);
}

Status File::seek(std::int64_t position) {
  if (fd_ < 0) return Status(Operation::SEEK, EBADF);
  if (position < 0) return Status(Operation::SEEK, EINVAL);
  if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) != static_cast<off_t>(position))
    return Status::lastError(Operation::SEEK);
  return Status();
}

Status File::setEnd() {
  if (fd_ < 0) return Status(Operation::SET_END, EBADF);
  off_t at = lseek(fd_, 0, SEEK_CUR);
  if (at < 0 || sys::ftruncate(fd_, at) != 0) return Status::lastError(Operation::SET_END);
  return Status();
}

}  // namespace tav::platform
