/*
 * Creates a new application folder holding a manifest, a start page, the script library and an
 * icon. writeScaffold fills in a missing title from the folder's name and a missing identifier
 * from the title, then checks both and the folder before it touches the disk. The texts come from
 * scaffoldManifest and scaffoldPage, which escape what they insert for JSON and HTML. A refused
 * request and a failed write both leave a message in the result, and writeFailed tells them apart.
 */
#include "shell/common/scaffold.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/app_identity.h"

namespace tav::shell {

namespace {

namespace fs = std::filesystem;

// The package's one-line description until the developer writes one; it
// must not begin with the package's name.
constexpr std::string_view DESCRIPTION = "HTML and script application made with Tavrine";

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static const char HEX[] = "0123456789abcdef";
          out += "\\u00";
          out += HEX[(c >> 4) & 0xf];
          out += HEX[c & 0xf];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Goes over the input once, character by character, so the '&' of an inserted entity is not
// escaped again.
std::string htmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Closing is part of the test: buffered bytes may reach the disk only then, so a full disk can
// show up as late as that. An existing file is replaced.
bool writeFile(const fs::path& path, std::string_view bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (out) return true;
  error = "cannot write " + path.string();
  return false;
}

}  // namespace

// Runs of other characters become one '-', written only when a letter or digit follows: "My  App
// 2!" gives "my-app-2". Bytes of non-ASCII letters count as gaps too. The result may be empty or
// too short, so the caller has to check it.
std::string idFromTitle(std::string_view title) {
  std::string id;
  bool gap = false;
  for (char c : title) {
    char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
      if (gap && !id.empty()) id += '-';
      id += lower;
      gap = false;
    } else {
      gap = true;
    }
  }
  // The cut can fall right after a '-', which the loop below then removes.
  if (id.size() > 64) id.resize(64);
  while (!id.empty() && id.back() == '-') id.pop_back();
  return id;
}

std::string scaffoldManifest(const ScaffoldRequest& r) {
  // Takes the name in front of the address; without a " <" find gives npos and the whole text is
  // used.
  std::string holder = r.maintainer.substr(0, r.maintainer.find(" <"));
  // parseManifest refuses unknown members, so a member added here must be known there. The window
  // sizes repeat the defaults of prerequisites.h as plain text and do not follow a change there.
  return "{\n"
         "  \"id\": " +
         jsonString(r.id) +
         ",\n"
         "  \"title\": " +
         jsonString(r.title) +
         ",\n"
         "  \"version\": \"0.1\",\n"
         "  \"description\": " +
         jsonString(DESCRIPTION) +
         ",\n"
         "  \"icon\": \"icon.png\",\n"
         "  \"window\": { \"width\": 1024, \"height\": 768, \"minWidth\": 500, \"minHeight\": "
         "240 },\n"
         "  \"copyright\": " +
         jsonString(r.year + " " + holder) +
         ",\n"
         "  \"maintainer\": " +
         jsonString(r.maintainer) +
         ",\n"
         "  \"exclude\": []\n"
         "}\n";
}

// The title goes into element text in two places. The library is loaded in the head because the
// inline script uses tavrine as soon as it runs.
std::string scaffoldPage(std::string_view title) {
  std::string t = htmlText(title);
  return "<!doctype html>\n"
         "<html>\n"
         "<head>\n"
         "<meta charset=\"utf-8\">\n"
         "<title>" +
         t +
         "</title>\n"
         "<style>\n"
         "  body { font: 16px/1.5 sans-serif; margin: 2em; }\n"
         "  pre { background: #f4f4f4; padding: 1em; white-space: pre-wrap; }\n"
         "</style>\n"
         "<script src=\"tavrine.js\"></script>\n"
         "</head>\n"
         "<body>\n"
         "<h1>" +
         t +
         "</h1>\n"
         "<p id=\"status\">starting</p>\n"
         "<p><button id=\"device\">Device information</button></p>\n"
         "<pre id=\"out\"></pre>\n"
         "<script>\n"
         "  var out = document.getElementById('out');\n"
         "  function show(value) { out.textContent = JSON.stringify(value, null, 2); }\n"
         "  function deviceInfo() {\n"
         "    return tavrine.exec('Device', 'getDeviceInfo', []).then(show, show);\n"
         "  }\n"
         "  document.getElementById('device').onclick = deviceInfo;\n"
         "  tavrine.require('tavrine/channel').onNativeReady.subscribe(function () {\n"
         "    document.getElementById('status').textContent = 'native side ready';\n"
         "    deviceInfo();\n"
         "  });\n"
         "</script>\n"
         "</body>\n"
         "</html>\n";
}

// Takes the request by value because it fills in the missing title and id itself.
ScaffoldResult writeScaffold(ScaffoldRequest request, std::string_view iconPng,
                             std::string_view library) {
  ScaffoldResult r;
  fs::path folder(request.folder);
  if (request.title.empty()) {
    fs::path name = folder.lexically_normal().filename();
    // A path ending in '/' has an empty last component: for "apps/demo/" the parent path supplies
    // "demo".
    if (name.empty()) name = folder.lexically_normal().parent_path().filename();
    request.title = name.string();
  }
  for (char c : request.title)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      r.error = "the title \"" + request.title + "\" holds a control character";
      return r;
    }
  // Remembered before id is overwritten, since it picks the message: a derived identifier is
  // blamed on the title.
  bool derived = request.id.empty();
  if (derived) request.id = idFromTitle(request.title);
  if (!platform::isValidAppId(request.id) || request.id == "tavrine") {
    r.error = derived ? "no identifier can be made of the title \"" + request.title +
                            "\"; give one with --id (2 to 64 lowercase letters, digits, '.' "
                            "and '-')"
                      : "the identifier \"" + request.id +
                            "\" must be 2 to 64 lowercase letters, digits, '.' and '-', "
                            "starting and ending with a letter or digit, and not \"tavrine\"";
    return r;
  }
  std::error_code ec;
  // A folder that is absent or empty will do. If its contents cannot be read, is_empty gives false
  // and the folder is refused.
  if (fs::exists(folder, ec) && !(fs::is_directory(folder, ec) && fs::is_empty(folder, ec))) {
    r.error = request.folder + " exists and is not an empty folder";
    return r;
  }
  // Making www creates the application folder and any missing parents along with it.
  fs::create_directories(folder / "www", ec);
  if (ec) {
    r.error = "cannot make " + (folder / "www").string() + ": " + ec.message();
    r.writeFailed = true;
    return r;
  }
  const std::pair<const char*, std::string> files[] = {
      {"tavrine.json", scaffoldManifest(request)},
      {"www/index.html", scaffoldPage(request.title)},
      {"www/tavrine.js", std::string(library)},
      {"icon.png", std::string(iconPng)},
  };
  // Stops at the first failure without removing anything; written then lists the files that were
  // completed.
  for (const auto& [name, bytes] : files) {
    if (!writeFile(folder / name, bytes, r.error)) {
      r.writeFailed = true;
      return r;
    }
    r.written.emplace_back(name);
  }
  r.ok = true;
  r.id = request.id;
  r.title = request.title;
  return r;
}

}  // namespace tav::shell
