/*
 * Decodes a file URI into its path and resolves that on disk, then uses the two spellings to test
 * for a folder or build a link-free URI.
 */
#include "shell/webext/app_folder.h"

#include <glib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/handle.h"

namespace tav::appfolder {

namespace {

// A file URI taken apart: the file's path as named, the path with every
// link resolved, and what follows the path.
struct Named {
  std::string path;
  std::string real;
  // Points into the caller's URI text and must not outlive it.
  std::string_view rest;
};

bool takeApart(const char* uri, Named& out) {
  if (!uri || g_ascii_strncasecmp(uri, "file:", 5) != 0) return false;
  std::string_view whole(uri);
  // Cut before decoding, so an escaped %3F stays in the file's name.
  std::size_t end = std::min(whole.find_first_of("?#"), whole.size());
  std::string plain(whole.substr(0, end));
  out.rest = whole.substr(end);
  tav::platform::Handle<char, g_free> path(g_filename_from_uri(plain.c_str(), nullptr, nullptr));
  if (!path) return false;
  char real[PATH_MAX];
  // Fails when nothing exists at the path.
  if (!::realpath(path.get(), real)) return false;
  out.path = path.get();
  out.real = real;
  return true;
}

}  // namespace

bool fileUriInside(const char* uri, std::string_view folder, Links links) {
  Named named;
  if (folder.empty() || !takeApart(uri, named)) return false;
  // Any difference in spelling counts: /a/www/./x is refused even without a link.
  if (links == Links::REFUSED && named.real != named.path) return false;
  std::string_view r(named.real);
  // With folder /a/www, /a/www/x passes; /a/www2/x and the folder itself do not.
  return r.size() > folder.size() && r.starts_with(folder) && r[folder.size()] == '/';
}

std::string ownFileUri(const char* uri) {
  Named named;
  if (!takeApart(uri, named) || named.real == named.path) return {};
  tav::platform::Handle<char, g_free> own(g_filename_to_uri(named.real.c_str(), nullptr, nullptr));
  if (!own) return {};
  // Never decoded, so it goes back byte for byte.
  return std::string(own.get()).append(named.rest);
}

}  // namespace tav::appfolder
