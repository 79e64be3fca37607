#include "platform/folders.h"

#include <windows.h>
#include <shlobj.h>

#include "text/wide.h"

namespace tav::platform {

std::optional<std::u16string> userDataFolder() {
  wchar_t buf[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf)))
    return std::nullopt;
  return text::fromWide(buf);
}

std::u16string pathJoin(std::u16string_view base, std::u16string_view relative) {
  std::u16string out(base);
  // A separator goes in only where one is missing: "C:\a" and "b/c" give "C:\a\b\c", while an
  // empty base or an empty relative part adds none.
  if (!out.empty() && out.back() != u'\\' && !relative.empty()) out.push_back(u'\\');
  for (char16_t c : relative) out.push_back(c == u'/' ? u'\\' : c);
  return out;
}

Status createFolderWithParents(std::u16string_view path) {
  std::u16string p(path);
  int r = SHCreateDirectoryExW(nullptr, text::wide(p), nullptr);
  if (r == ERROR_SUCCESS || r == ERROR_FILE_EXISTS || r == ERROR_ALREADY_EXISTS) return Status();
  return Status(Operation::MAKE_FOLDER, r);
}

}  // namespace tav::platform
