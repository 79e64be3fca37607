// The host's command line: tavrine [--automation] [--dev] [APP_FOLDER],
// --help, --version, and tavrine new DIR [--title T] [--id ID]
// [--maintainer M]. Toolkit options are taken off by the toolkit before this.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tav::shell {

// Exit codes beside the prerequisites' ones.
inline constexpr int EXIT_USAGE = 2;              // an unknown option or a second folder
inline constexpr int EXIT_NO_START_PAGE = 66;     // APP_FOLDER/www/index.html cannot be read
inline constexpr int EXIT_WEB_PROCESS_LOST = 70;  // the web process died twice within a minute

struct CommandLine {
  enum Action { RUN, HELP, VERSION, USAGE_ERROR, NEW_APP } action = RUN;
  bool automation = false;
  bool dev = false;  // --dev: inspector, console, reload on change
  // NEW_APP (tavrine new DIR [--title T] [--id ID] [--maintainer M]):
  std::string newTitle, newId, newMaintainer;
  std::string appFolder;  // empty: the current folder
  std::string error;      // USAGE_ERROR: what was wrong
};

// `devAllowed` is false in a build made for one application: its
// launcher never offers a development mode.
CommandLine parseCommandLine(const std::vector<std::string_view>& args, bool devAllowed = true);

// The usage text printed by --help (program name first).
std::string usageText(std::string_view program);

}  // namespace tav::shell
