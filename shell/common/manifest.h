// The application's manifest: tavrine.json in the application folder,
// beside www/. The host takes the identifier (its per-user data folders),
// the title and the window's sizes from it; scripts/package-app takes all
// of it. Without the file everything is as the build settings say.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "shell/common/prerequisites.h"

namespace tav::shell {

inline constexpr const char* MANIFEST_FILE = "tavrine.json";

// The main window's client area, in pixels.
struct WindowSizes {
  int width = CLIENT_WIDTH;
  int height = CLIENT_HEIGHT;
  int minWidth = MIN_CLIENT_WIDTH;
  int minHeight = MIN_CLIENT_HEIGHT;
};

struct Manifest {
  std::string id;  // empty: the build's identifier
  std::string title;
  std::string version;
  std::string description;
  std::string icon;    // relative to the application folder
  std::string script;  // relative to the application folder, scrambled when packaged
  std::string copyright;
  std::string maintainer;
  std::string homepage;
  std::vector<std::string> exclude;
  WindowSizes window;
};

struct ManifestResult {
  bool ok = false;
  Manifest manifest;
  int line = 0;       // where the fault is (1-based), when not ok
  std::string error;  // what is wrong, when not ok
};

// Reads a manifest's text (UTF-8). Strict: one object of the known
// members, each once and of its type; anything else is a fault with its
// line.
ManifestResult parseManifest(std::string_view text);

// The fault as one line: "FILE:LINE: what is wrong".
std::string manifestFault(std::string_view file, const ManifestResult& result);

}  // namespace tav::shell
