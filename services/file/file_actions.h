// The File service's actions and what they share; internal to the service.
#pragma once
#include <string>
#include <string_view>

#include "bridge/hresult.h"
#include "bridge/json_reader.h"
#include "platform/status.h"

namespace tav::file {

// One action: parses its own arguments from the args text and answers
// the page. Gives S_OK whenever a callback was sent.
using ActionFn = HResult (*)(std::u16string_view callbackId, std::u16string_view args);

// A path argument after urlToPath and checkPath.
struct ResolvedPath {
  std::u16string path;
  bool isDirectory = false;
};
// Resolves the argument's copy `url` (changed as urlToPath changes it);
// reports ENCODING_ERR or checkPath's code and gives false on failure.
bool resolvePathArgument(std::u16string_view callbackId, std::u16string& url, bool mustExist,
                         ResolvedPath& out);
// Reports `code` for a platform step that failed, after logging its cause
// as the failure of `action` ("File write") on `path`.
void reportFailure(std::u16string_view callbackId, int code, std::string_view action,
                   std::u16string_view path, const platform::Status& cause);
// Element `index` of a parsed list with its escapes resolved.
std::u16string stringArgument(const JsonList& list, std::size_t index);

HResult requestFileSystem(std::u16string_view callbackId, std::u16string_view args);
HResult resolveLocalFileSystemURI(std::u16string_view callbackId, std::u16string_view args);
HResult readEntries(std::u16string_view callbackId, std::u16string_view args);
HResult getMetadata(std::u16string_view callbackId, std::u16string_view args);
HResult moveTo(std::u16string_view callbackId, std::u16string_view args);
HResult copyTo(std::u16string_view callbackId, std::u16string_view args);
HResult remove(std::u16string_view callbackId, std::u16string_view args);
HResult getParent(std::u16string_view callbackId, std::u16string_view args);
HResult getFileMetadata(std::u16string_view callbackId, std::u16string_view args);
HResult getDirectory(std::u16string_view callbackId, std::u16string_view args);
HResult removeRecursively(std::u16string_view callbackId, std::u16string_view args);
HResult getFile(std::u16string_view callbackId, std::u16string_view args);

HResult readAsText(std::u16string_view callbackId, std::u16string_view args);
HResult readAsDataURL(std::u16string_view callbackId, std::u16string_view args);
HResult write(std::u16string_view callbackId, std::u16string_view args);
HResult truncate(std::u16string_view callbackId, std::u16string_view args);

}  // namespace tav::file
