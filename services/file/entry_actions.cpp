// The File actions that work on entries: file systems, lookups, listings,
// metadata, copy, move, remove and create. Failures are checked in step
// order and only the first one met is reported.
#include <optional>
#include <vector>

#include "bridge/results.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "services/file/file_actions.h"
#include "services/file/file_paths.h"

namespace tav::file {

namespace {

// Answers the entry, or a success without a message when none can be formed.
void answerEntry(std::u16string_view callbackId, std::u16string_view path, bool isDirectory) {
  // entryJson gives nothing when the path has no file URL. When the caller has just copied, moved
  // or created the item, the change on disk stands, so the answer is still a success, with
  // CALLBACK_NO_RESULT in place of an entry.
  if (std::optional<std::u16string> entry = entryJson(path, isDirectory, false))
    sendSuccess(callbackId, false, *entry);
  else
    sendSuccess(callbackId, false, u"null", CALLBACK_NO_RESULT);
}

// The single-path actions all start the same way: one string argument,
// resolved as a path that must exist. Gives the action's result when it
// ends there (E_FAIL for arguments that do not parse, S_OK once an error
// has been reported), nothing when the action goes on.
std::optional<HResult> startOnePath(std::u16string_view callbackId, std::u16string_view args,
                                    std::u16string& url, ResolvedPath& item) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_END})) return HR_E_FAIL;
  url = stringArgument(list, 0);
  // The error callback has already gone out here, so the caller must return this S_OK at once;
  // going on would answer the same callback twice.
  if (!resolvePathArgument(callbackId, url, true, item)) return HR_S_OK;
  return std::nullopt;
}

// Checks the source, then the parent, then the destination built from the parent and the new name.
// Nothing on disk changes until these checks have passed, so a refused request leaves both sides
// as they were.
HResult moveOrCopy(std::u16string_view callbackId, std::u16string_view args, bool move) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_STRING, JSON_STRING, JSON_END}))
    return HR_E_FAIL;
  std::u16string sourceUrl = stringArgument(list, 0);
  std::u16string parentUrl = stringArgument(list, 1);
  std::u16string newName = stringArgument(list, 2);
  const char* kind = move ? "File moveTo" : "File copyTo";

  ResolvedPath source;
  // The source must exist, which also makes source.isDirectory meaningful; the checks on the
  // destination below depend on it.
  if (!resolvePathArgument(callbackId, sourceUrl, true, source)) return HR_S_OK;
  // A root is refused as the source of a copy as well as of a move.
  if (isRoot(source.path)) {
    reportFileError(callbackId, NO_MODIFICATION_ALLOWED_ERR);
    return HR_S_OK;
  }
  ResolvedPath parent;
  if (!resolvePathArgument(callbackId, parentUrl, true, parent)) return HR_S_OK;
  if (!parent.isDirectory) {
    reportFileError(callbackId, TYPE_MISMATCH_ERR);
    return HR_S_OK;
  }
  // The new name is joined as URL text, not added to parent.path, so it goes through the same
  // conversion as the rest of the URL.
  std::u16string destinationUrl = parentUrl + u"/" + newName;
  std::optional<std::u16string> destination = urlToPath(destinationUrl);
  if (!destination) {
    reportFileError(callbackId, ENCODING_ERR);
    return HR_S_OK;
  }
  // The destination need not exist yet, so its kind is not asked here. Its place is tested afresh
  // rather than inferred from the parent, because the page chose the last part of it.
  if (PathCheck check = checkPath(*destination, false); check.error != FILE_OK) {
    reportFileError(callbackId, check.error);
    return HR_S_OK;
  }
  // Nothing may land where its entry could not be answered.
  if (source.isDirectory && !platform::treeFitsAt(source.path, *destination)) {
    reportFileError(callbackId, ENCODING_ERR);
    return HR_S_OK;
  }
  // A folder cannot go into itself (the copy would never end).
  if (*destination == source.path ||
      (source.isDirectory && destination->size() > source.path.size() &&
       destination->starts_with(source.path) &&
       (*destination)[source.path.size()] == platform::PATH_SEPARATOR)) {
    // The separator test keeps siblings apart: for a source folder ending in `docs`, a destination
    // that continues with a separator and `old` is refused, while one ending in `docs2` passes, as
    // its next character is `2`. An equal path is refused for files too.
    reportFileError(callbackId, INVALID_MODIFICATION_ERR);
    return HR_S_OK;
  }
  // What stands at the destination decides the rest. A file may go to a free name or onto a file,
  // but not onto a folder. A folder may go to a free name or replace an empty folder, but not a
  // file or a folder with content.
  platform::ItemKind there = platform::itemKind(*destination);
  if (!source.isDirectory) {
    if (there == platform::ItemKind::FOLDER) {
      reportFileError(callbackId, INVALID_MODIFICATION_ERR);
      return HR_S_OK;
    }
  } else if (there == platform::ItemKind::FILE ||
             (there == platform::ItemKind::FOLDER && !platform::isFolderEmpty(*destination))) {
    reportFileError(callbackId, INVALID_MODIFICATION_ERR);
    return HR_S_OK;
  } else if (there == platform::ItemKind::FOLDER) {
    // The empty folder is taken away so that the source can take its name. This is the first
    // change on disk, so any new check belongs above it.
    if (platform::Status removed = platform::removeEmptyFolder(*destination); !removed) {
      reportFailure(callbackId, INVALID_MODIFICATION_ERR, kind, *destination, removed);
      return HR_S_OK;
    }
  }
  platform::Status done = move ? platform::moveItem(source.path, *destination)
                               : platform::copyItem(source.path, *destination);
  if (!done) {
    reportFailure(callbackId, INVALID_MODIFICATION_ERR, kind, source.path, done);
    return HR_S_OK;
  }
  // source.isDirectory was read before the operation and holds for the destination too; after a
  // move the source path could no longer be asked.
  answerEntry(callbackId, *destination, source.isDirectory);
  return HR_S_OK;
}

// `recursive` decides whether the emptiness test runs and which action name is logged. The
// deletion itself is the same removeItem call for both actions.
HResult removeEntry(std::u16string_view callbackId, std::u16string_view args, bool recursive) {
  std::u16string url;
  ResolvedPath target;
  if (std::optional<HResult> done = startOnePath(callbackId, args, url, target)) return *done;
  if (isRoot(target.path)) {
    reportFileError(callbackId, NO_MODIFICATION_ALLOWED_ERR);
    return HR_S_OK;
  }
  // This test is what separates remove from removeRecursively: without it, a plain remove would
  // pass a folder with content to removeItem.
  if (!recursive && target.isDirectory && !platform::isFolderEmpty(target.path)) {
    reportFileError(callbackId, INVALID_MODIFICATION_ERR);
    return HR_S_OK;
  }
  if (platform::Status removed = platform::removeItem(target.path); !removed) {
    reportFailure(callbackId, NOT_FOUND_ERR, recursive ? "File removeRecursively" : "File remove",
                  target.path, removed);
    return HR_S_OK;
  }
  sendSuccess(callbackId, false, u"null");
  return HR_S_OK;
}

// The metadata actions' start: one existing path, looked up. Gives the
// action's result when it ends there, nothing when it goes on.
std::optional<HResult> startLookUp(std::u16string_view callbackId, std::u16string_view args,
                                   std::u16string& url, platform::ItemInfo& info) {
  // The resolved path stays local; callers get the item's details in `info` and the argument in
  // `url`, as urlToPath changed it.
  ResolvedPath item;
  if (std::optional<HResult> done = startOnePath(callbackId, args, url, item)) return done;
  // The path existed when startOnePath checked it but may be gone by now, so this second look has
  // its own not-found answer. Results other than found and not found end as E_FAIL without a
  // callback.
  platform::Lookup found = platform::lookupItem(item.path, &info);
  if (found == platform::Lookup::FOUND) return std::nullopt;
  if (found != platform::Lookup::NOT_FOUND) return HR_E_FAIL;
  reportFileError(callbackId, NOT_FOUND_ERR);
  return HR_S_OK;
}

// getEntry's target given as a file URL: it must lie inside a root and
// not be one. Nothing once an error has been reported.
std::optional<std::u16string> targetFromUrl(std::u16string_view callbackId, std::u16string& url) {
  std::optional<std::u16string> path = urlToPath(url);
  if (!path) {
    reportFileError(callbackId, ENCODING_ERR);
    return std::nullopt;
  }
  if (PathCheck check = checkPath(*path, false); check.error != FILE_OK) {
    reportFileError(callbackId, check.error);
    return std::nullopt;
  }
  // Only a target given as a URL is tested for being a root; targetBelow has no such test.
  if (isRoot(*path)) {
    reportFileError(callbackId, NO_MODIFICATION_ALLOWED_ERR);
    return std::nullopt;
  }
  return path;
}

// getEntry's target given relative to `folder`: "/" separates the names,
// each of which must be valid. Nothing once an error has been reported.
std::optional<std::u16string> targetBelow(std::u16string_view callbackId,
                                          std::u16string_view folder, std::u16string& relative) {
  // One "/" at the start names no folder below this one.
  if (!relative.empty() && relative[0] == u'/') {
    reportFileError(callbackId, ENCODING_ERR);
    return std::nullopt;
  }
  // The slashes are turned first because isValidName refuses `/`; the loop below then splits at
  // the platform's separator. This changes the caller's string.
  for (char16_t& c : relative)
    if (c == u'/') c = platform::PATH_SEPARATOR;
  std::size_t start = 0;
  for (;;) {
    // For `img/2024`, the first pass finds the separator at 3 and checks `img`, then start becomes
    // 4, no further separator is found and `2024` is checked last. A separator at the very end
    // leaves start equal to the length, which substr accepts and gives as an empty name.
    std::size_t end = relative.find(platform::PATH_SEPARATOR, start);
    std::u16string_view name = std::u16string_view(relative).substr(
        start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (!isValidName(name)) {
      reportFileError(callbackId, ENCODING_ERR);
      return std::nullopt;
    }
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  // An empty relative path passes the loop as one empty name and stands for the folder itself, so
  // getDirectory can look up the folder it was given, even a root.
  std::u16string joined = relative.empty() ? std::u16string(folder)
                                           : platform::pathJoin(folder, relative);
  if (!platform::pathFits(joined)) {
    reportFileError(callbackId, ENCODING_ERR);
    return std::nullopt;
  }
  // checkPath compares text with the roots, so it must see the canonical form. A name such as `..`
  // contains none of the characters isValidName refuses, so the name loop alone does not settle
  // where the target lies.
  std::u16string target = platform::canonicalPath(joined);
  if (PathCheck check = checkPath(target, false); check.error != FILE_OK) {
    reportFileError(callbackId, check.error);
    return std::nullopt;
  }
  return target;
}

// `exclusive` has an effect only together with `create`: on its own, an existing target is still
// looked up and answered as usual.
struct CreateOptions {
  bool create = false;
  bool exclusive = false;
};

// A null pointer, a JSON null or a member that is not found leaves the default false. The values
// are copied out, so the result does not depend on the parsed list.
CreateOptions createOptions(const JsonValue* options) {
  CreateOptions o;
  if (options && options->type == JSON_OBJECT) {
    if (const JsonValue* v = jsonFindBoolean(options->child, u"create")) o.create = v->integer != 0;
    if (const JsonValue* v = jsonFindBoolean(options->child, u"exclusive"))
      o.exclusive = v->integer != 0;
  }
  return o;
}

// getEntry's last step: the target as it is, or made as the options ask.
HResult findOrCreate(std::u16string_view callbackId, const std::u16string& target, bool wantFolder,
                     CreateOptions options) {
  platform::ItemInfo info;
  platform::Lookup found = platform::lookupItem(target, &info);
  // Tested before the general not-found case, so that a name the system refuses is reported as
  // such and creation is not tried.
  if (found == platform::Lookup::INVALID_NAME) {
    reportFileError(callbackId, ENCODING_ERR);
    return HR_S_OK;
  }
  // Any other result than FOUND counts as missing here, not just NOT_FOUND.
  if (found != platform::Lookup::FOUND) {
    if (!options.create) {
      reportFileError(callbackId, NOT_FOUND_ERR);
      return HR_S_OK;
    }
    platform::File file;
    // A file is made just by opening it as new; nothing is written to it. `file` stays unopened
    // when a folder is wanted.
    platform::Status made = wantFolder ? platform::createFolderWithParents(target)
                                       : file.open(target, platform::File::WRITE_NEW);
    if (!made) {
      // A failed creation is logged and ends as E_FAIL with no callback sent, unlike the refusals
      // around it, which report an error and give S_OK.
      platform::logFailure(wantFolder ? "File getDirectory" : "File getFile", target, made);
      return HR_E_FAIL;
    }
  } else if (options.create && options.exclusive) {
    // This comes before the type test, so an exclusive create on an existing item of the wrong
    // kind gives PATH_EXISTS_ERR, not TYPE_MISMATCH_ERR.
    reportFileError(callbackId, PATH_EXISTS_ERR);
    return HR_S_OK;
  } else if (info.isDirectory != wantFolder) {
    reportFileError(callbackId, TYPE_MISMATCH_ERR);
    return HR_S_OK;
  }
  // wantFolder describes the target on both ways here: it was either just made as that kind or
  // found to be of it.
  answerEntry(callbackId, target, wantFolder);
  return HR_S_OK;
}

HResult getEntry(std::u16string_view callbackId, std::u16string_view args, bool wantFolder) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_STRING, JSON_NULL | JSON_OBJECT, JSON_END}))
    return HR_E_FAIL;
  std::u16string folderUrl = stringArgument(list, 0);
  std::u16string relative = stringArgument(list, 1);
  CreateOptions options = createOptions(jsonAt(list.head, 2));

  ResolvedPath folder;
  if (!resolvePathArgument(callbackId, folderUrl, true, folder)) return HR_S_OK;
  // A full file URL replaces the folder altogether, yet the folder argument must still have
  // resolved above. Both helpers report their own errors, so an empty result just ends the action.
  std::optional<std::u16string> target = relative.starts_with(u"file:///")
                                             ? targetFromUrl(callbackId, relative)
                                             : targetBelow(callbackId, folder.path, relative);
  if (!target) return HR_S_OK;
  return findOrCreate(callbackId, *target, wantFolder, options);
}

}  // namespace

HResult requestFileSystem(std::u16string_view callbackId, std::u16string_view args) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_INTEGER, JSON_LARGE_INTEGER, JSON_END})) return HR_E_FAIL;
  bool persistent = jsonAt(list.head, 0)->integer != 0;
  // A negative size becomes a huge one, -1 for example 2^64 - 1, and so fails the quota test
  // below.
  auto size = static_cast<std::uint64_t>(jsonAt(list.head, 1)->integer);
  const std::u16string& root = persistent ? persistentRoot() : temporaryRoot();
  if (!root.empty()) {
    // The size is only compared with the free space; nothing is reserved. If the free space cannot
    // be learned, the test is skipped and the request goes on.
    std::optional<std::uint64_t> available = platform::freeBytesAvailable(root);
    if (available && size > *available) {
      reportFileError(callbackId, QUOTA_EXCEEDED_ERR);
      return HR_S_OK;
    }
  }
  std::optional<std::u16string> entry;
  if (!root.empty()) entry = entryJson(root, true, true);
  // An unusable root has an empty path and ends here too, since no entry was formed for it.
  if (!entry) return HR_E_FAIL;
  std::u16string message = persistent ? u"{name:'persistent',root:" : u"{name:'temporary',root:";
  message += *entry;
  message += u'}';
  sendSuccess(callbackId, false, message);
  return HR_S_OK;
}

HResult resolveLocalFileSystemURI(std::u16string_view callbackId, std::u16string_view args) {
  std::u16string url;
  ResolvedPath item;
  if (std::optional<HResult> done = startOnePath(callbackId, args, url, item)) return *done;
  // The entry is the whole answer here, so failing to form it is E_FAIL, unlike in answerEntry. A
  // root gets its folder name, not `/`, because asRoot is false.
  std::optional<std::u16string> entry = entryJson(item.path, item.isDirectory, false);
  if (!entry) return HR_E_FAIL;
  sendSuccess(callbackId, false, *entry);
  return HR_S_OK;
}

HResult readEntries(std::u16string_view callbackId, std::u16string_view args) {
  std::u16string url;
  ResolvedPath folder;
  if (std::optional<HResult> done = startOnePath(callbackId, args, url, folder)) return *done;
  if (!folder.isDirectory) {
    reportFileError(callbackId, TYPE_MISMATCH_ERR);
    return HR_S_OK;
  }
  std::vector<platform::ListedItem> items;
  platform::Lookup listed = platform::listFolder(folder.path, items);
  // A folder that disappears between the check and the listing is answered as an empty list, not
  // as an error.
  if (listed == platform::Lookup::NOT_FOUND) {
    sendSuccess(callbackId, false, u"[]");
    return HR_S_OK;
  }
  if (listed != platform::Lookup::FOUND) return HR_E_FAIL;
  std::u16string message = u"[";
  bool first = true;
  for (const platform::ListedItem& item : items) {
    std::u16string child = folder.path;
    child.push_back(platform::PATH_SEPARATOR);
    child += item.name;
    // An item whose path does not fit is left out, and the rest of the listing still goes through.
    if (!platform::pathFits(child)) continue;
    bool isDirectory = item.isDirectory;
    // A link counts as a folder only when it leads to one inside the roots;
    // where it leads outside is not the page's business.
    if (item.isLink) {
      // A link that is broken or leads outside the roots fails checkPath; it stays in the list but
      // is shown as a file.
      PathCheck check = checkPath(child, true);
      isDirectory = check.error == FILE_OK && check.isDirectory;
    }
    std::optional<std::u16string> entry = entryJson(child, isDirectory, false);
    if (!entry) continue;
    // The comma depends on what has been written, not on the position in the list, because items
    // may be skipped: if the first of three is left out, the text still starts with the second and
    // has one comma.
    if (!first) message.push_back(u',');
    first = false;
    message += *entry;
  }
  message.push_back(u']');
  sendSuccess(callbackId, false, message);
  return HR_S_OK;
}

HResult getMetadata(std::u16string_view callbackId, std::u16string_view args) {
  std::u16string url;
  platform::ItemInfo info;
  if (std::optional<HResult> done = startLookUp(callbackId, args, url, info)) return *done;
  // The answer is the bare number of milliseconds; getFileMetadata wraps the same value in a Date.
  sendSuccess(callbackId, false, decimalText(info.modifiedMs));
  return HR_S_OK;
}

HResult moveTo(std::u16string_view callbackId, std::u16string_view args) {
  return moveOrCopy(callbackId, args, true);
}

HResult copyTo(std::u16string_view callbackId, std::u16string_view args) {
  return moveOrCopy(callbackId, args, false);
}

HResult remove(std::u16string_view callbackId, std::u16string_view args) {
  return removeEntry(callbackId, args, false);
}

HResult removeRecursively(std::u16string_view callbackId, std::u16string_view args) {
  return removeEntry(callbackId, args, true);
}

HResult getParent(std::u16string_view callbackId, std::u16string_view args) {
  std::u16string url;
  ResolvedPath item;
  if (std::optional<HResult> done = startOnePath(callbackId, args, url, item)) return *done;
  std::u16string parent = item.path;
  // A root is answered as its own parent, so repeated calls stop there. Any other path continues
  // its root with a separator, so cutting at the last separator cannot go above the root.
  if (!isRoot(parent)) {
    std::size_t sep = parent.rfind(platform::PATH_SEPARATOR);
    parent.resize(sep == std::u16string::npos ? 0 : sep);
  }
  answerEntry(callbackId, parent, true);
  return HR_S_OK;
}

HResult getFileMetadata(std::u16string_view callbackId, std::u16string_view args) {
  std::u16string url;
  platform::ItemInfo info;
  if (std::optional<HResult> done = startLookUp(callbackId, args, url, info)) return *done;
  // The last dot counts and stays in the extension: `a.tar.gz` gives `.gz`. A name without a dot
  // gets the general type without a lookup.
  std::size_t dot = info.name.rfind(u'.');
  std::u16string type = dot == std::u16string::npos
                            ? std::u16string(u"application/octetstream")
                            : mimeTypeFor(std::u16string_view(info.name).substr(dot));
  // Resolving the path changed `url`, so it is turned back before it is answered as fullPath.
  platform::restoreFileUrl(url);
  // The message is a script expression, not strict JSON: its keys are bare and the date is a
  // constructor call. Text values go through appendQuoted so that a quote in a name cannot end the
  // string early.
  std::u16string message = u"{name:'";
  appendQuoted(message, info.name, u'\'');
  message += u"',fullPath:'";
  appendQuoted(message, url, u'\'');
  message += u"',type:'";
  appendQuoted(message, type, u'\'');
  message += u"',lastModifiedDate:new Date(";
  message += decimalText(info.modifiedMs);
  message += u"),size:";
  message += decimalText(info.size);
  message += u'}';
  sendSuccess(callbackId, false, message);
  return HR_S_OK;
}

HResult getDirectory(std::u16string_view callbackId, std::u16string_view args) {
  return getEntry(callbackId, args, true);
}

HResult getFile(std::u16string_view callbackId, std::u16string_view args) {
  return getEntry(callbackId, args, false);
}

}  // namespace tav::file
