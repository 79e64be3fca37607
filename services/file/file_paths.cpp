#include "services/file/file_paths.h"

#include <array>

#include "bridge/results.h"
#include "platform/app_identity.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/mime.h"
#include "platform/shared_use.h"
#include "services/file/file_service.h"
#include "text/utf.h"

namespace tav::file {

namespace {

struct Root {
  std::u16string path;      // as named: the lexical form every path is compared with
  std::u16string resolved;  // with its links resolved, for the second comparison
};

Root g_persistent;
Root g_temporary;
std::u16string g_temporaryRootName;
// Every running instance shares the temporary root (it is named after the
// machine); the last one to close removes it.
platform::SharedUse g_temporaryUse;
bool g_temporaryClaimed = false;

constexpr std::array<std::u16string_view, 12> ERROR_EXPRESSIONS = {
    u"FileError.NOT_FOUND_ERR",
    u"FileError.SECURITY_ERR",
    u"FileError.ABORT_ERR",
    u"FileError.NOT_READABLE_ERR",
    u"FileError.ENCODING_ERR",
    u"FileError.NO_MODIFICATION_ALLOWED_ERR",
    u"FileError.INVALID_STATE_ERR",
    u"FileError.SYNTAX_ERR",
    u"FileError.INVALID_MODIFICATION_ERR",
    u"FileError.QUOTA_EXCEEDED_ERR",
    u"FileError.TYPE_MISMATCH_ERR",
    u"FileError.PATH_EXISTS_ERR",
};

// A plain prefix is not enough: with a root ending in `persistent`, a path ending in `persistent2`
// starts with the same text, but its next character is no separator. Without the first test, an
// empty root would match any path that begins with a separator.
bool isInside(std::u16string_view path, std::u16string_view root) {
  if (root.empty()) return false;
  if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == platform::PATH_SEPARATOR;
}

bool insideARoot(std::u16string_view path) {
  return isInside(path, g_persistent.path) || isInside(path, g_temporary.path);
}

// The second half of the inside test: where the path really leads once
// links are followed must be inside a root as well.
bool resolvesInsideARoot(std::u16string_view path) {
  std::optional<std::u16string> real = platform::pathWithLinksResolved(path);
  if (!real) return false;
  // The root's path is tested as well as its resolved form, because createRoot clears only `path`
  // when it fails, and `resolved` may still hold an earlier value. A path whose links cannot be
  // resolved counts as outside.
  return (!g_persistent.path.empty() && isInside(*real, g_persistent.resolved)) ||
         (!g_temporary.path.empty() && isInside(*real, g_temporary.resolved));
}

bool namesAreValid(std::u16string_view names) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = names.find(platform::PATH_SEPARATOR, start);
    if (!isValidName(names.substr(start, end == std::u16string_view::npos ? end : end - start)))
      return false;
    if (end == std::u16string_view::npos) return true;
    start = end + 1;
  }
}

bool createRoot(Root& root) {
  if (root.path.empty()) return false;
  // Something else under the root's name (a file) leaves it unusable.
  platform::Status made = platform::createFolderWithParents(root.path);
  bool folder = made && platform::itemKind(root.path) == platform::ItemKind::FOLDER;
  if (!folder) {
    if (!made)
      platform::logFailure("File root", root.path, made);
    else
      platform::logFailure("File root", text::utf16ToUtf8(root.path), "not a folder");
    root.path.clear();
    return false;
  }
  root.resolved = platform::pathWithLinksResolved(root.path).value_or(root.path);
  return true;
}

}  // namespace

const std::u16string& persistentRoot() { return g_persistent.path; }
const std::u16string& temporaryRoot() { return g_temporary.path; }

bool isRoot(std::u16string_view path) {
  // The empty test keeps an empty argument from being taken for an unusable root.
  return (!g_persistent.path.empty() && path == g_persistent.path) ||
         (!g_temporary.path.empty() && path == g_temporary.path);
}

void setTemporaryRootName(std::u16string_view name) { g_temporaryRootName = name; }

// The result tells only whether the persistent root can be used; a temporary root that could not
// be made does not change it.
int initRoots() {
  g_persistent = Root();
  g_temporary = Root();
  std::optional<std::u16string> data = platform::userDataFolder();
  if (!data || data->empty()) return -1;
  // Paths are compared with the roots as text, so the roots are built from a canonical path.
  std::u16string fs = platform::canonicalPath(
      platform::pathJoin(*data, platform::appFolderName() + u"/fs"));
  if (!g_temporaryRootName.empty()) g_temporary.path = platform::pathJoin(fs, g_temporaryRootName);
  g_persistent.path = platform::pathJoin(fs, u"persistent");
  for (Root* r : {&g_temporary, &g_persistent})
    if (!platform::pathFits(r->path)) r->path.clear();
  // Made first so that the lock file's folder exists, and again once
  // claimed, in case the last other instance removed it meanwhile.
  if (createRoot(g_temporary)) {
    g_temporaryClaimed = g_temporaryUse.claim(g_temporary.path);
    createRoot(g_temporary);
  }
  return createRoot(g_persistent) ? 0 : -1;
}

void removeTemporaryRoot() {
  // Without a claim (no lock file could be made) the root goes as before.
  if (!g_temporary.path.empty() && (!g_temporaryClaimed || g_temporaryUse.lastUser()))
    platform::removeItem(g_temporary.path);
  g_temporaryUse.release();
  g_temporaryClaimed = false;
}

std::optional<std::u16string> urlToPath(std::u16string& url) {
  if (url.size() < 10) return std::nullopt;
  return platform::pathFromFileUrl(url);
}

// Bad names give ENCODING_ERR, and a path outside the roots gives the same NOT_FOUND_ERR as a
// missing item, so the page cannot tell these two apart. With mustExist false, isDirectory is
// false whatever stands at the path, so callers must not rely on it.
PathCheck checkPath(std::u16string_view path, bool mustExist) {
  if (!namesAreValid(platform::pathNames(path))) return {ENCODING_ERR, false};
  if (!insideARoot(path) || !resolvesInsideARoot(path)) return {NOT_FOUND_ERR, false};
  if (!mustExist) return {FILE_OK, false};
  platform::ItemKind kind = platform::itemKind(path);
  if (kind == platform::ItemKind::MISSING) return {NOT_FOUND_ERR, false};
  return {FILE_OK, kind == platform::ItemKind::FOLDER};
}

bool isValidName(std::u16string_view text) {
  return text.find_first_of(u"<>:\"/|?*") == std::u16string_view::npos;
}

std::optional<std::u16string> entryJson(std::u16string_view path, bool isDirectory, bool asRoot) {
  std::optional<std::u16string> url = platform::fileUrlFromPath(path);
  if (!url) return std::nullopt;
  // The name is the part after the last separator, except for a file system's root, which the page
  // sees as `/`.
  std::u16string_view name = u"/";
  if (!asRoot) {
    std::size_t sep = path.rfind(platform::PATH_SEPARATOR);
    name = sep == std::u16string_view::npos ? path : path.substr(sep + 1);
  }
  std::u16string out;
  out.reserve(64 + name.size() + url->size());
  out += isDirectory ? u"{isFile:false,isDirectory:true,name:'"
                     : u"{isFile:true,isDirectory:false,name:'";
  appendQuoted(out, name, u'\'');
  out += u"',fullPath:'";
  appendQuoted(out, *url, u'\'');
  out += u"'}";
  return out;
}

std::u16string_view fileErrorExpression(int code) {
  if (code < 1 || code > 12) return {};
  return ERROR_EXPRESSIONS[static_cast<std::size_t>(code - 1)];
}

void reportFileError(std::u16string_view callbackId, int code) {
  sendError(callbackId, CALLBACK_ERROR, fileErrorExpression(code));
}

std::u16string mimeTypeFor(std::u16string_view extension) {
  // The extension is passed with its dot, as getFileMetadata cuts it; an unknown one gets the
  // general type.
  return platform::mediaTypeForExtension(extension).value_or(u"application/octetstream");
}

}  // namespace tav::file
