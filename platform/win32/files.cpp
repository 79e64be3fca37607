#include "platform/files.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <utility>

#include "platform/folders.h"
#include "platform/handle.h"
#include "platform/syscalls.h"
#include "text/wide.h"

namespace tav::platform {

namespace {

constexpr FILEOP_FLAGS QUIET_FLAGS = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR |
                                     FOF_NOERRORUI;  // 0x614

// A shell operation's file list: one path and an extra terminating zero.
std::u16string shellList(std::u16string_view path) {
  std::u16string list(path);
  list.push_back(u'\0');
  return list;  // c_str() adds the second zero
}

Status shellOperation(UINT op, std::u16string_view source, const std::u16string* destination) {
  std::u16string from = shellList(source);
  std::u16string to = destination ? shellList(*destination) : std::u16string();
  SHFILEOPSTRUCTW fo = {};
  fo.wFunc = op;
  fo.pFrom = text::wide(from);
  fo.pTo = destination ? text::wide(to) : nullptr;
  fo.fFlags = QUIET_FLAGS;
  int r = sys::shFileOperationW(&fo);
  if (r == 0) return Status();
  Operation what = op == FO_COPY   ? Operation::COPY
                   : op == FO_MOVE ? Operation::MOVE
                                   : Operation::REMOVE;
  return Status(what, r, Status::SHELL);
}

// FILETIME counts 100 ns steps from 1601; the result counts milliseconds from 1970. For example,
// 116444736000000000 / 10000 = 11644473600000, which minus the offset gives 0.
std::int64_t millisecondsOf(const FILETIME& ft) {
  std::uint64_t t = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<std::int64_t>(t / 10000) - 11644473600000LL;
}

// A search handle must be closed with FindClose, not CloseHandle, and a failed search is
// INVALID_HANDLE_VALUE, not null.
struct FindTraits {
  using Value = HANDLE;
  static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
  static void close(HANDLE h) { FindClose(h); }
};
using FindHandle = UniqueHandle<FindTraits>;

// The final path of an existing item, "\\?\" prefix removed.
std::optional<std::u16string> finalPath(const std::u16string& path) {
  HANDLE h = sys::createFileW(text::wide(path), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  wchar_t buf[1024];
  DWORD n = GetFinalPathNameByHandleW(h, buf, 1024, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(h);
  if (n == 0 || n >= 1024) return std::nullopt;
  std::u16string out = text::fromWide(buf, n);
  if (out.rfind(u"\\\\?\\UNC\\", 0) == 0) return std::nullopt;
  if (out.rfind(u"\\\\?\\", 0) == 0) out.erase(0, 4);
  return out;
}

// The shell's copy and delete go through links inside a folder, so a tree
// is handed to them only when every item in it stays inside the tree.
bool staysInside(const std::u16string& path, const std::u16string& top) {
  std::optional<std::u16string> real = finalPath(path);
  if (!real) return false;
  if (real->size() < top.size() || real->compare(0, top.size(), top) != 0 ||
      (real->size() > top.size() && (*real)[top.size()] != u'\\'))
    return false;
  DWORD a = GetFileAttributesW(text::wide(path));
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return true;
  std::u16string pattern = path + u"\\*";
  WIN32_FIND_DATAW fd;
  FindHandle find(FindFirstFileW(text::wide(pattern), &fd));
  if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    std::u16string name = text::fromWide(fd.cFileName);
    if (name == u"." || name == u"..") continue;
    if (!staysInside(path + u"\\" + name, top)) return false;
  } while (FindNextFileW(find.get(), &fd));
  return true;
}

// The yardstick is the top's own resolved path, so a link in a folder above the tree does not make
// it fail.
bool treeStaysInside(std::u16string_view path) {
  std::u16string p(path);
  std::optional<std::u16string> top = finalPath(p);
  return top && staysInside(p, *top);
}

// The bytes the files of a tree hold: what the shell's copy writes.
std::uint64_t treeBytes(const std::u16string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExW(text::wide(path), GetFileExInfoStandard, &a)) return 0;
  if (!(a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return (static_cast<std::uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
  std::uint64_t total = 0;
  std::u16string pattern = path + u"\\*";
  WIN32_FIND_DATAW fd;
  FindHandle find(FindFirstFileW(text::wide(pattern), &fd));
  if (!find) return 0;
  do {
    std::u16string name = text::fromWide(fd.cFileName);
    if (name != u"." && name != u"..") total += treeBytes(path + u"\\" + name);
  } while (FindNextFileW(find.get(), &fd));
  return total;
}

// "C:\a\b.txt" gives "C:\a"; a path without a backslash comes back whole.
std::u16string parentOf(std::u16string_view path) {
  std::size_t slash = path.rfind(u'\\');
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(0, slash));
}

// The shell copies every byte (a sparse file comes out dense), so a copy
// larger than the room left on the destination's volume is refused before
// it starts. A file it replaces gives its room back.
std::optional<std::u16string> volumeOf(const std::u16string& path) {
  wchar_t buf[MAX_PATH + 1];
  if (!GetVolumePathNameW(text::wide(path), buf, MAX_PATH + 1)) return std::nullopt;
  return text::fromWide(buf);
}

Status roomForCopy(std::u16string_view source, std::u16string_view destination) {
  // The volume's root, since the destination's folders may not exist yet.
  std::u16string parent = parentOf(destination);
  std::optional<std::uint64_t> room = freeBytesAvailable(volumeOf(parent).value_or(parent));
  if (!room) return Status();
  std::u16string to(destination);
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (GetFileAttributesExW(text::wide(to), GetFileExInfoStandard, &a) &&
      !(a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    *room += (static_cast<std::uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
  if (treeBytes(std::u16string(source)) > *room) return Status(Operation::COPY, ERROR_DISK_FULL);
  return Status();
}

}  // namespace

std::optional<std::u16string> pathFromFileUrl(std::u16string& url) {
  if (url.size() >= 10) url[9] = u':';
  wchar_t buf[MAX_PATH];
  DWORD len = MAX_PATH;
  if (PathCreateFromUrlW(text::wide(url), buf, &len, 0) != S_OK) return std::nullopt;
  std::u16string path = canonicalPath(text::fromWide(buf));
  if (!pathFits(path)) return std::nullopt;
  return path;
}

void restoreFileUrl(std::u16string& url) {
  if (url.size() >= 10) url[9] = u'_';
}

std::optional<std::u16string> fileUrlFromPath(std::u16string_view path) {
  std::u16string p(path);
  wchar_t buf[MAX_FILE_URL + 1];
  DWORD len = MAX_FILE_URL + 1;
  if (FAILED(UrlCreateFromPathW(text::wide(p), buf, &len, 0))) return std::nullopt;
  if (len >= 10) buf[9] = L'_';
  if (FAILED(UrlUnescapeW(buf, nullptr, nullptr, URL_UNESCAPE_INPLACE))) return std::nullopt;
  return text::fromWide(buf);
}

bool pathFits(std::u16string_view path) {
  if (path.empty() || path.size() > MAX_LOCAL_PATH) return false;
  // The system drops a name's trailing periods and spaces when it opens a
  // path, so such a name would reach another item than the one named:
  // "a\ " and "a\..." open the folder a itself, "a." opens a. "." and ".."
  // are steps, not names.
  std::u16string_view names = pathNames(path);
  for (std::size_t start = 0; start <= names.size();) {
    std::size_t end = names.find(u'\\', start);
    if (end == std::u16string_view::npos) end = names.size();
    std::u16string_view name = names.substr(start, end - start);
    if (name != u"." && name != u".." && !name.empty() &&
        (name.back() == u'.' || name.back() == u' '))
      return false;
    start = end + 1;
  }
  return true;
}

// Only the destination's own length counts; the source is not looked at.
bool treeFitsAt(std::u16string_view, std::u16string_view destination) {
  return pathFits(destination);
}

// Worked out on the text alone, since the root checks compare canonical
// paths and the system's canonicalizers differ: Wine's PathCanonicalizeW
// keeps a trailing "\." and makes "C:\a." of "C:\a\b\...".
std::u16string canonicalPath(std::u16string_view path) {
  std::u16string out;
  std::size_t at = 0;
  if (path.size() >= 2 && path[1] == u':') {
    out = path.substr(0, 2);
    at = 2;
    if (at < path.size() && path[at] == u'\\') out.push_back(path[at++]);
  } else {
    // A network path keeps its two leading separators.
    while (at < path.size() && at < 2 && path[at] == u'\\') out.push_back(path[at++]);
  }
  // ".." never climbs above the drive.
  const std::size_t top = out.size();
  while (at <= path.size()) {
    std::size_t end = path.find(u'\\', at);
    if (end == std::u16string_view::npos) end = path.size();
    std::u16string_view name = path.substr(at, end - at);
    if (name == u"..") {
      std::size_t cut = out.rfind(u'\\');
      out.resize(cut == std::u16string::npos || cut < top ? top : cut);
    } else if (!name.empty() && name != u".") {
      if (out.size() > top) out.push_back(u'\\');
      out.append(name);
    }
    at = end + 1;
  }
  return out;
}

// Drops the drive: "C:\a" gives "\a". The result points into the caller's text and must not
// outlive it.
std::u16string_view pathNames(std::u16string_view path) {
  return path.size() >= 2 ? path.substr(2) : std::u16string_view();
}

std::optional<std::u16string> pathWithLinksResolved(std::u16string_view path) {
  std::u16string head(path), tail;
  while (GetFileAttributesW(text::wide(head)) == INVALID_FILE_ATTRIBUTES) {
    std::size_t slash = head.rfind(u'\\');
    if (slash == std::u16string::npos || slash < 2) return std::nullopt;
    tail.insert(0, head.substr(slash));
    head.resize(slash);
  }
  std::optional<std::u16string> real = finalPath(head);
  if (!real) return std::nullopt;
  while (real->size() > 3 && real->back() == u'\\') real->pop_back();
  *real += tail;
  return real;
}

ItemKind itemKind(std::u16string_view path) {
  std::u16string p(path);
  DWORD a = GetFileAttributesW(text::wide(p));
  if (a == INVALID_FILE_ATTRIBUTES) return ItemKind::MISSING;
  return (a & FILE_ATTRIBUTE_DIRECTORY) ? ItemKind::FOLDER : ItemKind::FILE;
}

Lookup lookupItem(std::u16string_view path, ItemInfo* info) {
  std::u16string p(path);
  WIN32_FIND_DATAW fd;
  FindHandle find(FindFirstFileW(text::wide(p), &fd));
  if (!find) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return Lookup::NOT_FOUND;
    // Below a file or a missing folder nothing is there, whichever error
    // the system gives for it (Wine answers ERROR_INVALID_NAME for a name
    // right below a file, as for a name it refuses).
    if (itemKind(parentOf(p)) != ItemKind::FOLDER) return Lookup::NOT_FOUND;
    if (e == ERROR_INVALID_NAME) return Lookup::INVALID_NAME;
    return Lookup::FAILED;
  }
  if (info) {
    info->name = text::fromWide(fd.cFileName);
    info->isDirectory = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info->size = static_cast<std::int64_t>((static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) |
                                           fd.nFileSizeLow);
    info->modifiedMs = millisecondsOf(fd.ftLastWriteTime);
  }
  return Lookup::FOUND;
}

Lookup listFolder(std::u16string_view path, std::vector<ListedItem>& items) {
  std::u16string pattern(path);
  pattern += u"\\*";
  WIN32_FIND_DATAW fd;
  FindHandle find(FindFirstFileW(text::wide(pattern), &fd));
  if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND ? Lookup::NOT_FOUND : Lookup::FAILED;
  do {
    std::u16string name = text::fromWide(fd.cFileName);
    bool folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder && (name == u"." || name == u"..")) continue;
    ListedItem item;
    item.name = std::move(name);
    item.isDirectory = folder;
    item.isLink = (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    items.push_back(std::move(item));
  } while (FindNextFileW(find.get(), &fd));
  return Lookup::FOUND;
}

bool isFolderEmpty(std::u16string_view path) {
  std::u16string p(path);
  return PathIsDirectoryEmptyW(text::wide(p)) != FALSE;
}

Status removeEmptyFolder(std::u16string_view path) {
  std::u16string p(path);
  if (!RemoveDirectoryW(text::wide(p))) return Status::lastError(Operation::REMOVE);
  return Status();
}

Status copyItem(std::u16string_view source, std::u16string_view destination) {
  std::u16string to(destination);
  if (!treeStaysInside(source)) return Status(Operation::COPY, ERROR_ACCESS_DENIED);
  if (Status room = roomForCopy(source, destination); !room) return room;
  createFolderWithParents(parentOf(destination));
  return shellOperation(FO_COPY, source, &to);
}

Status moveItem(std::u16string_view source, std::u16string_view destination) {
  std::u16string to(destination);
  // Between volumes the shell moves by copying.
  std::optional<std::u16string> from = volumeOf(std::u16string(source));
  std::optional<std::u16string> onto = volumeOf(parentOf(destination));
  if (from && onto &&
      CompareStringOrdinal(text::wide(*from), -1, text::wide(*onto), -1, TRUE) != CSTR_EQUAL)
    if (Status room = roomForCopy(source, destination); !room) return room;
  // Made here rather than left to the shell: Wine's move gives up with
  // ERROR_CANCELLED where its copy makes them.
  createFolderWithParents(parentOf(destination));
  return shellOperation(FO_MOVE, source, &to);
}

Status removeItem(std::u16string_view path) {
  if (!treeStaysInside(path)) return Status(Operation::REMOVE, ERROR_ACCESS_DENIED);
  // Without FOF_ALLOWUNDO the items are deleted for good, not put in the recycle bin.
  return shellOperation(FO_DELETE, path, nullptr);
}

std::optional<std::uint64_t> freeBytesAvailable(std::u16string_view path) {
  std::u16string p(path);
  ULARGE_INTEGER avail;
  if (!GetDiskFreeSpaceExW(text::wide(p), &avail, nullptr, nullptr)) return std::nullopt;
  return avail.QuadPart;
}

// ---- File

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
// The file held so far is closed before the other's handle is taken over; the self-check keeps a
// file from closing itself.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}
// A close error is lost here; call close() first to see it.
File::~File() { close(); }

Status File::open(std::u16string_view path, Mode mode) {
  close();
  DWORD access = mode == READ_EXISTING ? GENERIC_READ : GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  if (mode == WRITE_ALWAYS) disposition = OPEN_ALWAYS;
  if (mode == WRITE_NEW) disposition = CREATE_NEW;
  if (mode == WRITE_REPLACE) disposition = CREATE_ALWAYS;
  std::u16string p(path);
  HANDLE h = sys::createFileW(text::wide(p), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (h == INVALID_HANDLE_VALUE) return Status::lastError(Operation::OPEN);
  handle_ = h;
  return Status();
}

bool File::isOpen() const { return handle_ != nullptr; }

// The handle is cleared before the outcome is known, so it is never closed twice and a second call
// succeeds without doing anything.
Status File::close() {
  if (!handle_) return Status();
  BOOL closed = CloseHandle(static_cast<HANDLE>(std::exchange(handle_, nullptr)));
  return closed ? Status() : Status::lastError(Operation::CLOSE);
}

std::optional<std::uint64_t> File::size() {
  LARGE_INTEGER s;
  if (!handle_ || !GetFileSizeEx(static_cast<HANDLE>(handle_), &s)) return std::nullopt;
  return static_cast<std::uint64_t>(s.QuadPart);
}

// Makes one read of at most 1 GiB, as the system takes a 32-bit count. Fewer bytes than asked may
// arrive, so callers go by the returned number; 0 for a nonzero count means the end of the file.
Result<std::size_t> File::read(void* buffer, std::size_t count) {
  if (!handle_) return Status(Operation::READ, ERROR_INVALID_HANDLE);
  DWORD want = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
  DWORD got = 0;
  if (!sys::readFile(static_cast<HANDLE>(handle_), buffer, want, &got, nullptr))
    return Status::lastError(Operation::READ);
  return static_cast<std::size_t>(got);
}

Status File::write(const void* bytes, std::size_t count) {
  if (!handle_) return Status(Operation::WRITE, ERROR_INVALID_HANDLE);
  return writeAll(handle_, bytes, count);
}

// Counts from the start of the file. A position past the end is allowed and does not lengthen the
// file by itself.
Status File::seek(std::int64_t position) {
  if (!handle_) return Status(Operation::SEEK, ERROR_INVALID_HANDLE);
  LARGE_INTEGER to;
  to.QuadPart = position;
  if (!SetFilePointerEx(static_cast<HANDLE>(handle_), to, nullptr, FILE_BEGIN))
    return Status::lastError(Operation::SEEK);
  return Status();
}

// Cuts or extends the file to the current position: seek(100) and then setEnd() leaves 100 bytes.
Status File::setEnd() {
  if (!handle_) return Status(Operation::SET_END, ERROR_INVALID_HANDLE);
  if (!SetEndOfFile(static_cast<HANDLE>(handle_))) return Status::lastError(Operation::SET_END);
  return Status();
}

}  // namespace tav::platform
