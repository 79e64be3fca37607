#include "platform/folders.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>

#include "platform/handle.h"
#include "text/utf.h"

namespace tav::platform {

std::optional<std::u16string> userDataFolder() {
  // Read the environment on every call, so tests can point it elsewhere.
  const char* xdg = g_getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return text::utf8ToUtf16(xdg);
  const char* home = g_get_home_dir();
  if (!home || !home[0]) return std::nullopt;
  Handle<gchar, g_free> p(g_build_filename(home, ".local", "share", nullptr));
  return text::utf8ToUtf16(p.get());
}

std::u16string pathJoin(std::u16string_view base, std::u16string_view relative) {
  std::u16string out(base);
  // An empty second part adds no slash: "/a" and "" give "/a".
  if (!out.empty() && out.back() != u'/' && !relative.empty()) out.push_back(u'/');
  out.append(relative);
  return out;
}

Status createFolderWithParents(std::u16string_view path) {
  std::string p = text::utf16ToUtf8(path);
  if (g_mkdir_with_parents(p.c_str(), 0700) != 0) return Status::lastError(Operation::MAKE_FOLDER);
  if (!g_file_test(p.c_str(), G_FILE_TEST_IS_DIR)) return Status(Operation::MAKE_FOLDER, ENOTDIR);
  return Status();
}

}  // namespace tav::platform
