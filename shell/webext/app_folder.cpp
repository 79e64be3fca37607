/*
 * Resolves a file URI to its real path on disk and compares that with the folder as text; a step
 * that fails answers false.
 */
#include "shell/webext/app_folder.h"

#include <glib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/handle.h"

namespace tav::appfolder {

bool fileUriInside(const char* uri, std::string_view folder) {
  if (!uri || folder.empty() || g_ascii_strncasecmp(uri, "file:", 5) != 0) return false;
  std::string plain(uri);
  // Cut before unescaping, so a "%23" in a file's name survives as '#'.
  plain.resize(plain.find_first_of("?#") == std::string::npos ? plain.size()
                                                              : plain.find_first_of("?#"));
  tav::platform::Handle<char, g_free> path(g_filename_from_uri(plain.c_str(), nullptr, nullptr));
  if (!path) return false;
  char real[PATH_MAX];
  // Fails for a file that does not exist, so such a URI is not inside.
  if (!::realpath(path.get(), real)) return false;
  std::string_view r(real);
  // For folder /a/www, /a/www2/x has the prefix but '2' where the slash must be; the size test
  // keeps that index in range and excludes the folder itself.
  return r.size() > folder.size() && r.starts_with(folder) && r[folder.size()] == '/';
}

}  // namespace tav::appfolder
