/*
 * Turns the host's arguments into a CommandLine and builds the help text; printing and exiting are
 * left to the caller. parseCommandLine reads from left to right and stops at the first argument
 * that settles the action, so RUN remains only when the whole list was accepted. A leading "new"
 * hands the list to parseNew, which has its own options. After an error the fields read so far
 * stay filled, so a caller must look at `action` before using them.
 */
#include "shell/common/command_line.h"

namespace tav::shell {

namespace {

// tavrine new DIR [--title T] [--id ID] [--maintainer "NAME <ADDRESS>"]
CommandLine parseNew(const std::vector<std::string_view>& args) {
  CommandLine line;
  line.action = CommandLine::NEW_APP;
  bool haveFolder = false;
  // Starts at 1 because args[0] is the word "new" itself.
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view a = args[i];
    std::string* value = a == "--title"        ? &line.newTitle
                         : a == "--id"         ? &line.newId
                         : a == "--maintainer" ? &line.newMaintainer
                                               : nullptr;
    if (value) {
      // The following argument is taken as it stands, even with a leading dash: `--title --id x`
      // gives the title "--id" and the folder "x". Only a missing or empty one is refused, and a
      // repeated option keeps its last value.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        line.action = CommandLine::USAGE_ERROR;
        line.error = "'" + std::string(a) + "' needs a value";
        return line;
      }
      *value = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      // "--" has no special meaning after "new" and is refused here like other unknown options; a
      // lone "-" is too short for this test and is taken as the folder.
      line.action = CommandLine::USAGE_ERROR;
      line.error = "unknown option '" + std::string(a) + "' for 'new'";
      return line;
    } else if (haveFolder) {
      line.action = CommandLine::USAGE_ERROR;
      line.error = "more than one folder for 'new' ('" + line.appFolder + "', '" + std::string(a) +
                   "')";
      return line;
    } else {
      line.appFolder = a;
      haveFolder = true;
    }
  }
  if (!haveFolder) {
    line.action = CommandLine::USAGE_ERROR;
    line.error = "'new' needs the folder to make";
  }
  return line;
}

}  // namespace

// `args` must begin after the program name, since its first element is compared with "new". With
// devAllowed false, "new" is an ordinary folder name and --dev is an unknown option.
CommandLine parseCommandLine(const std::vector<std::string_view>& args, bool devAllowed) {
  // "new" first is the scaffold; a folder of that name is "./new".
  if (devAllowed && !args.empty() && args[0] == "new") return parseNew(args);
  CommandLine line;
  bool optionsEnd = false;
  // Kept apart from appFolder, whose empty value means the current folder: an argument "" still
  // counts as the folder, and a second one after it is refused.
  bool haveFolder = false;
  // The first deciding argument wins: `--help --bogus` asks for help, while `--bogus --help` is a
  // usage error.
  for (std::string_view a : args) {
    if (!optionsEnd && a == "--") {
      // From here on everything is a folder, so `-- --dev` runs the folder "--dev", and a second
      // "--" is itself a folder name.
      optionsEnd = true;
    } else if (!optionsEnd && (a == "--help" || a == "-h")) {
      line.action = CommandLine::HELP;
      return line;
    } else if (!optionsEnd && a == "--version") {
      line.action = CommandLine::VERSION;
      return line;
    } else if (!optionsEnd && a == "--automation") {
      line.automation = true;
    } else if (!optionsEnd && devAllowed && a == "--dev") {
      line.dev = true;
    } else if (!optionsEnd && a.size() > 1 && a[0] == '-') {
      line.action = CommandLine::USAGE_ERROR;
      line.error = "unknown option '" + std::string(a) + "'";
      return line;
    } else if (haveFolder) {
      line.action = CommandLine::USAGE_ERROR;
      line.error = "more than one application folder ('" + line.appFolder + "', '" +
                   std::string(a) + "')";
      return line;
    } else {
      line.appFolder = a;
      haveFolder = true;
    }
  }
  return line;
}

// The options and exit codes are typed out here, so a change to parseCommandLine or to the EXIT_
// constants (2, 66 and 70) has to be repeated in this text. --display is listed although the
// parser does not know it: the toolkit must have taken it off first, or it is answered as an
// unknown option.
std::string usageText(std::string_view program) {
  std::string p(program);
  return "Usage: " + p +
         " [OPTION...] [APP_FOLDER]\n"
         "Runs the application whose start page is APP_FOLDER/www/index.html\n"
         "(the current folder when APP_FOLDER is omitted).\n"
         "\n"
         "  --automation   let a WebDriver session control the view\n"
         "  --dev          development mode: the inspector (F12), the page's console on\n"
         "                 standard error, the page reloaded when a file under www\n"
         "                 changes, F5 and Ctrl+R reload\n"
         "  --help         print this text and exit\n"
         "  --version      print the version and exit\n"
         "  --display=NAME the X display to use (and the toolkit's other options)\n"
         "\n"
         "   or: " +
         p +
         " new DIR [--title TITLE] [--id ID] [--maintainer \"NAME <ADDRESS>\"]\n"
         "Writes a new application in DIR (tavrine.json, www/index.html, icon.png).\n"
         "APP_FOLDER/tavrine.json, when present, gives the application's identifier,\n"
         "title and window size; a wrong one ends the host with 66.\n"
         "\n"
         "Environment: TAVRINE_CONSOLE=1 copies the page's console to standard error,\n"
         "TAVRINE_DEVTOOLS=1 enables the web inspector, TAVRINE_LOG=1 logs failures.\n"
         "\n"
         "Exit codes:\n"
         "   0  the window was closed (Windows: also when it cannot be made)\n"
         "   2  a wrong command line (Windows: also an APP_FOLDER that cannot be entered)\n"
         "  30  no display can be opened (Windows: OLE cannot start)\n"
         "  61  Windows is older than 7 (Windows only)\n"
         "  66  the start page cannot be read or is not a file, or APP_FOLDER cannot\n"
         "      be entered (Linux only)\n"
         "  70  the web process died twice within a minute (Linux only)\n"
         "  90  the web engine is too old: WebKitGTK older than 2.40 (Windows: the\n"
         "      browser control older than 9)\n"
         "SIGTERM, SIGINT and SIGHUP close the application as its close box does.\n";
}

}  // namespace tav::shell
