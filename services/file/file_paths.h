// What the File and FileTransfer services share: the two roots, the
// conversion between the page's file URLs and local paths, the checks every
// path passes before it is used, the entry text, the error report and the
// media-type lookup.
//
// Local paths are canonical: "." and ".." resolved, no trailing separator.
// On Windows they start with a drive letter and use "\"; on Linux they are
// absolute and use "/".
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tav::file {

// The page's FileError constants. Only these twelve codes are reported;
// FILE_OK is the "no error" result of the checks below.
enum FileError : int {
  FILE_OK = 0,
  NOT_FOUND_ERR = 1,
  SECURITY_ERR = 2,
  ABORT_ERR = 3,
  NOT_READABLE_ERR = 4,
  ENCODING_ERR = 5,
  NO_MODIFICATION_ALLOWED_ERR = 6,
  INVALID_STATE_ERR = 7,
  SYNTAX_ERR = 8,
  INVALID_MODIFICATION_ERR = 9,
  QUOTA_EXCEEDED_ERR = 10,
  TYPE_MISMATCH_ERR = 11,
  PATH_EXISTS_ERR = 12,
};

// The roots, set by the File service's init and read-only afterwards. An
// empty root is unusable: no path lies inside it.
const std::u16string& persistentRoot();
const std::u16string& temporaryRoot();
// True when `path` equals one of the (non-empty) roots.
bool isRoot(std::u16string_view path);

// The file URL (a copy of the page's text, escapes already resolved) as a
// local path, or nothing for ENCODING_ERR. On Windows the tenth character of
// `url` is set to ':' on the way, so callers that later quote the text quote
// the changed copy; on Linux the text is left as it is.
std::optional<std::u16string> urlToPath(std::u16string& url);

struct PathCheck {
  int error;         // FILE_OK, NOT_FOUND_ERR or ENCODING_ERR
  bool isDirectory;  // meaningful only when mustExist was set and error is FILE_OK
};
// Names first (ENCODING_ERR), then inside a root (NOT_FOUND_ERR; a path is
// inside only when it is inside once symbolic links are resolved too), then,
// with mustExist, existence (NOT_FOUND_ERR).
PathCheck checkPath(std::u16string_view path, bool mustExist);

// True when the text holds none of < > : " / | ? *
bool isValidName(std::u16string_view text);

// {isFile:…,isDirectory:…,name:'…',fullPath:'…'} for the path, named "/"
// when asRoot is set; nothing when no file URL can be formed.
std::optional<std::u16string> entryJson(std::u16string_view path, bool isDirectory, bool asRoot);

// Sends callbackError with status ERROR and message FileError.<NAME>.
void reportFileError(std::u16string_view callbackId, int code);
// "FileError.NOT_FOUND_ERR" and so on; empty for codes outside 1..12.
std::u16string_view fileErrorExpression(int code);

// The media type registered for an extension given with its leading dot
// (".txt"), matched without regard to case; "application/octetstream" when
// none is known. Never fails.
std::u16string mimeTypeFor(std::u16string_view extension);

}  // namespace tav::file
