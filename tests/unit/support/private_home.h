// A home of a test's own (Linux): a fresh folder under the temporary
// folder with config, data, cache and tmp inside, and HOME, the XDG
// folders and TMPDIR pointed at it, so nothing a test runs touches the
// user's data. The caller removes it when done.
#pragma once
#ifndef _WIN32
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace tav::test {

// Empty when no folder could be made.
inline std::filesystem::path makePrivateHome(const char* prefix) {
  std::filesystem::path pattern = std::filesystem::temp_directory_path() /
                                  (std::string(prefix) + "-XXXXXX");
  std::string made = pattern.string();
  if (!mkdtemp(made.data())) return {};
  std::filesystem::path home = made;
  for (const char* sub : {"config", "data", "cache", "tmp"})
    std::filesystem::create_directories(home / sub);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  // The machine's own settings (GTK's settings.ini among them) stay out.
  setenv("XDG_CONFIG_DIRS", (home / "config-dirs").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "tmp").c_str(), 1);
  setenv("TMPDIR", (home / "tmp").c_str(), 1);
  return home;
}

}  // namespace tav::test
#endif
