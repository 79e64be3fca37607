// The command line every tool reads as the host reads its own: --help
// (or -h) prints the tool's usage on standard output and --version
// "<tool> <version>", each ending the tool with 0; an unknown option is a
// wrong command line, reported on standard error with a pointer to
// --help, ending it with 2. "--" ends the options; what is not an option
// is the tool's to read.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav::tools {

inline constexpr int EXIT_USAGE = 2;

struct ToolOptions {
  // Set when the tool has answered already and ends with this code.
  std::optional<int> exitCode;
  std::vector<std::string> operands;
};

ToolOptions readToolOptions(std::string_view program, std::string_view usage,
                            const std::vector<std::string>& args);

// "<tool>: <what>" and the pointer to --help on standard error; gives
// EXIT_USAGE.
int usageError(std::string_view program, std::string_view what);

}  // namespace tav::tools
