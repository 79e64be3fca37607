// Local files and folders for the File services: file URLs, canonical
// paths, lookups, listings, recursive copy/move/delete and file handles.
// Paths are absolute and canonical ("." and ".." resolved, no trailing
// separator): drive letter and "\" on Windows, "/" on Linux.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace tav::platform {

// Longest file URL that can be formed.
inline constexpr std::size_t MAX_FILE_URL = 2083;
// What a file URL holds before the local path.
#ifdef _WIN32
inline constexpr std::u16string_view FILE_URL_PREFIX = u"file:///";
#else
inline constexpr std::u16string_view FILE_URL_PREFIX = u"file://";
#endif
// Longest local path in UTF-16 units, without a terminator. Linux allows
// far longer paths than a file URL can name, so its limit is what the URL
// leaves: every path the File services accept then has an entry that can
// be answered and resolved again.
#ifdef _WIN32
inline constexpr std::size_t MAX_LOCAL_PATH = 259;
#else
inline constexpr std::size_t MAX_LOCAL_PATH = MAX_FILE_URL - FILE_URL_PREFIX.size();
#endif

// True when the File services may use the path: it is at most
// MAX_LOCAL_PATH long, its file URL can be formed, on Linux each of its
// names fits the system's limit for one name (255 bytes), and on Windows
// no name ends in a period or a space (the system would open another item).
bool pathFits(std::u16string_view path);
// True when every item of the tree at `source`, placed at `destination`,
// has a path that fits (links inside are not followed). On Windows the
// shell itself refuses a copy or move whose paths grow too long.
bool treeFitsAt(std::u16string_view source, std::u16string_view destination);

// The file URL as a canonical local path, percent escapes decoded; nothing
// when the text is no file URL or the path does not fit. On Windows the
// tenth character of `url` is first set to ':' (the form handed out has
// "_" there).
std::optional<std::u16string> pathFromFileUrl(std::u16string& url);
// Gives a file URL that pathFromFileUrl changed back the form handed out
// ("_" as tenth character on Windows; unchanged on Linux).
void restoreFileUrl(std::u16string& url);
// The file URL of a local path, nothing percent-escaped: "file:///C_/a/b c"
// on Windows, "file:///a/b c" on Linux (where only a "%" that would read as
// an escape is written "%25", so the two conversions stay each other's
// inverse). Nothing when no URL can be formed.
std::optional<std::u16string> fileUrlFromPath(std::u16string_view path);
// "." and ".." segments resolved, repeated separators collapsed, no
// trailing separator; worked out on the text, the disk is not asked.
std::u16string canonicalPath(std::u16string_view path);
// The part of a path that holds names: past the drive letter and its colon
// on Windows, all of it on Linux.
std::u16string_view pathNames(std::u16string_view path);
// The path with its symbolic links (and junctions) resolved: the longest
// existing leading part is resolved, the missing rest appended. Nothing
// when a link cannot be followed (dangling, a loop, no permission).
std::optional<std::u16string> pathWithLinksResolved(std::u16string_view path);

enum class ItemKind { MISSING, FILE, FOLDER };
// What is at the path, links followed.
ItemKind itemKind(std::u16string_view path);

enum class Lookup { FOUND, NOT_FOUND, INVALID_NAME, FAILED };
struct ItemInfo {
  std::u16string name;  // as written on disk
  bool isDirectory = false;
  std::int64_t size = 0;        // bytes; 0 for folders
  std::int64_t modifiedMs = 0;  // last write, milliseconds since 1970 UTC
};
// One item by its exact path.
Lookup lookupItem(std::u16string_view path, ItemInfo* info);

struct ListedItem {
  std::u16string name;
  bool isDirectory = false;  // of the item itself; false for a link
  bool isLink = false;
};
// The items of a folder in the platform's order, without "." and "..".
// NOT_FOUND when the search finds nothing at all.
Lookup listFolder(std::u16string_view path, std::vector<ListedItem>& items);

bool isFolderEmpty(std::u16string_view path);
Status removeEmptyFolder(std::u16string_view path);
// Recursive copy, move and delete of a file or a folder with everything in
// it. Links inside a copied folder are copied as links and links are
// removed, not what they point at. Copy and move make the destination's
// missing parent folders. A move between volumes copies and then removes
// the original; when that copy fails the original stays and the partial
// copy is removed.
Status copyItem(std::u16string_view source, std::u16string_view destination);
Status moveItem(std::u16string_view source, std::u16string_view destination);
Status removeItem(std::u16string_view path);
// Bytes available to the user on the volume holding the path.
std::optional<std::uint64_t> freeBytesAvailable(std::u16string_view path);

// A file the system has open: a descriptor on Linux, a HANDLE on Windows.
#ifdef _WIN32
using NativeFile = void*;
#else
using NativeFile = int;
#endif
// Writes all `count` bytes to the open file at its position, going on
// after a short (or, on Linux, an interrupted) write. A write that takes
// nothing without an error fails as a full disk. A failure part way
// leaves the bytes written before it.
Status writeAll(NativeFile file, const void* bytes, std::size_t count);

// One open file, closed when the object goes. Files are opened without
// sharing on Windows; Linux has no mandatory locking, so other programs
// may still open the file there.
class File {
 public:
  enum Mode {
    READ_EXISTING,   // reading; the file must exist
    WRITE_ALWAYS,    // writing; created when missing
    WRITE_EXISTING,  // writing; the file must exist
    WRITE_NEW,       // writing; the file must not exist yet
    WRITE_REPLACE,   // writing; created when missing, emptied when there
  };
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  // A folder does not open.
  Status open(std::u16string_view path, Mode mode);
  bool isOpen() const;
  // Fails when the system reports that bytes written earlier did not make
  // it (a full disk found late, say).
  Status close();
  std::optional<std::uint64_t> size();
  // Reads up to `count` bytes; gives how many were read (0 at the end), or
  // the failure.
  Result<std::size_t> read(void* buffer, std::size_t count);
  // Writes all bytes; a failure part way leaves the bytes written before it.
  Status write(const void* bytes, std::size_t count);
  // Position from the start; fails for a negative or impossible position.
  Status seek(std::int64_t position);
  // Ends the file at the current position (cutting or extending it).
  Status setEnd();

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace tav::platform
