// "File": dispatch of the sixteen actions, and the roots' lifetime.
#include "services/file/file_service.h"

#include "bridge/action_table.h"
#include "bridge/results.h"
#include "platform/log.h"
#include "services/file/file_actions.h"
#include "services/file/file_paths.h"

namespace tav {

namespace file {
namespace {

constexpr NamedAction<ActionFn> ACTIONS[] = {
    {u"requestFileSystem", requestFileSystem},
    {u"resolveLocalFileSystemURI", resolveLocalFileSystemURI},
    {u"readEntries", readEntries},
    {u"getMetadata", getMetadata},
    {u"moveTo", moveTo},
    {u"copyTo", copyTo},
    {u"remove", remove},
    {u"getParent", getParent},
    {u"getFileMetadata", getFileMetadata},
    {u"getDirectory", getDirectory},
    {u"removeRecursively", removeRecursively},
    {u"getFile", getFile},
    {u"readAsText", readAsText},
    {u"readAsDataURL", readAsDataURL},
    {u"write", write},
    {u"truncate", truncate},
};

HResult fileExec(std::u16string_view callbackId, std::u16string_view action,
                 std::u16string_view args, ResultSlot*) {
  if (ActionFn run = findAction(ACTIONS, action)) return run(callbackId, args);
  return HR_DISP_E_MEMBERNOTFOUND;
}

int fileInit() { return initRoots(); }
void fileClose() { removeTemporaryRoot(); }

}  // namespace

// Turns a URL argument into a checked path and reports failures itself: after false the page has
// already had its error, so a caller must not report again. `out` is written only on success. With
// mustExist false a missing target passes, and out.isDirectory then carries no information.
bool resolvePathArgument(std::u16string_view callbackId, std::u16string& url, bool mustExist,
                         ResolvedPath& out) {
  std::optional<std::u16string> path = urlToPath(url);
  if (!path) {
    reportFileError(callbackId, ENCODING_ERR);
    return false;
  }
  PathCheck check = checkPath(*path, mustExist);
  if (check.error != FILE_OK) {
    reportFileError(callbackId, check.error);
    return false;
  }
  // The move comes last because checkPath reads the same string through a view.
  out.path = std::move(*path);
  out.isDirectory = check.isDirectory;
  return true;
}

// The cause and the path go to the log; the page gets just the code.
void reportFailure(std::u16string_view callbackId, int code, std::string_view action,
                   std::u16string_view path, const platform::Status& cause) {
  platform::logFailure(action, path, cause);
  reportFileError(callbackId, code);
}

// An index past the end of the list yields the empty text, so callers cannot tell a missing
// argument from an empty string.
std::u16string stringArgument(const JsonList& list, std::size_t index) {
  const JsonValue* v = jsonAt(list.head, index);
  return v ? jsonUnescape(*v) : std::u16string();
}

}  // namespace file

ServiceModule fileService = {u"File", file::fileExec, file::fileInit, file::fileClose, nullptr};

}  // namespace tav
