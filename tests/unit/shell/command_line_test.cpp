/*
 * Runs parseCommandLine over a table of argument lists and checks the chosen action, the
 * automation flag, the folder and whether an error text was set.
 */
#include <gtest/gtest.h>

#include "shell/common/command_line.h"

namespace tav::shell {
namespace {

TEST(CommandLine, Cases) {
  struct Case {
    std::vector<std::string_view> args;
    CommandLine::Action action;
    bool automation;
    std::string folder;
  };
  // The order of arguments decides some rows: --version ahead of --bogus still gives VERSION, and
  // a second folder is an error that leaves the first in appFolder. After "--", a name with a
  // leading dash is a folder.
  const Case cases[] = {
      {{}, CommandLine::RUN, false, ""},
      {{"app"}, CommandLine::RUN, false, "app"},
      {{"--automation", "/opt/app"}, CommandLine::RUN, true, "/opt/app"},
      {{"/opt/app", "--automation"}, CommandLine::RUN, true, "/opt/app"},
      {{"--", "-odd-name"}, CommandLine::RUN, false, "-odd-name"},
      {{"-"}, CommandLine::RUN, false, "-"},
      {{"--help"}, CommandLine::HELP, false, ""},
      {{"app", "-h"}, CommandLine::HELP, false, "app"},
      {{"--version", "--bogus"}, CommandLine::VERSION, false, ""},
      {{"--bogus"}, CommandLine::USAGE_ERROR, false, ""},
      {{"a", "b"}, CommandLine::USAGE_ERROR, false, "a"},
  };
  for (const Case& c : cases) {
    CommandLine line = parseCommandLine(c.args);
    std::string shown;
    for (std::string_view a : c.args) shown += std::string(a) + " ";
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.automation, c.automation) << shown;
    EXPECT_EQ(line.appFolder, c.folder) << shown;
    // An error text must be present exactly when the action is USAGE_ERROR.
    EXPECT_EQ(line.error.empty(), c.action != CommandLine::USAGE_ERROR) << shown;
  }
}

}  // namespace
}  // namespace tav::shell
