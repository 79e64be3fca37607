/*
 * Puts the process's current folder in front of a relative path as plain text, leaving dots and
 * links unresolved.
 */
#include <filesystem>
#include <system_error>

#include "platform/whole_file.h"
#include "text/utf.h"

namespace tav::platform {

std::optional<std::u16string> absolutePathFromCurrent(std::u16string_view relative) {
  if (!relative.empty() && relative.front() == u'/') return std::u16string(relative);
  std::error_code error;
  std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) return std::nullopt;
  std::u16string out = text::utf8ToUtf16(cwd.native());
  // The root folder already ends in a slash, so "a" there gives "/a", not "//a".
  if (out.empty() || out.back() != u'/') out.push_back(u'/');
  out.append(relative);
  return out;
}

}  // namespace tav::platform
