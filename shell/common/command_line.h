// The host's command line: tavrine [--automation] [APP_FOLDER], --help,
// --version. Toolkit options are taken off by the toolkit before this.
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
  enum Action { RUN, HELP, VERSION, USAGE_ERROR } action = RUN;
  bool automation = false;
  std::string appFolder;  // empty: the current folder
  std::string error;      // USAGE_ERROR: what was wrong
};

CommandLine parseCommandLine(const std::vector<std::string_view>& args);

// The usage text printed by --help (program name first).
std::string usageText(std::string_view program);

}  // namespace tav::shell
