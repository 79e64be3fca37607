/*
 * Chooses the sysfs folder and reads the first line of attribute files.
 */
#include "platform/linux/sysfs_root.h"

#include <cstdlib>
#include <fstream>

namespace tav::platform {

std::string sysfsRoot() {
  const char* root = std::getenv("TAVRINE_SYSFS_ROOT");
  if (root && *root) return root;
  return "/sys";
}

std::optional<std::string> readSysfsLine(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::string line;
  // An empty file fails here and gives nothing, while a lone newline succeeds and gives an empty
  // string.
  if (!std::getline(in, line) && line.empty()) return std::nullopt;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  return line;
}

}  // namespace tav::platform
