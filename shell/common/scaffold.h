// A new application's folder, as `tavrine new DIR` writes it: a manifest,
// a start page that talks to the host, and an icon. It runs at once with
// `tavrine DIR` and packages with `scripts/package-app DIR`.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tav::shell {

struct ScaffoldRequest {
  std::string folder;      // created; must not exist or be empty
  std::string title;       // empty: the folder's name
  std::string id;          // empty: made from the title
  std::string maintainer;  // "Name <address>"
  std::string year;        // of the copyright line
};

struct ScaffoldResult {
  bool ok = false;
  std::string error;                 // when not ok
  bool writeFailed = false;          // not ok for the file system, not the request
  std::string id, title;             // what was written
  std::vector<std::string> written;  // the files, relative to the folder
};

// The identifier a title gives: lowercase letters and digits, every other
// run of characters one '-' ("My Notes" gives "my-notes"), cut to 64.
std::string idFromTitle(std::string_view title);

// The manifest's and the start page's text.
std::string scaffoldManifest(const ScaffoldRequest& request);
std::string scaffoldPage(std::string_view title);

// Writes the folder: tavrine.json, www/index.html, the page library
// www/tavrine.js and icon.png (the bytes given for those two).
ScaffoldResult writeScaffold(ScaffoldRequest request, std::string_view iconPng,
                             std::string_view library);

}  // namespace tav::shell
