/*
 * Sorts a tool's arguments in one pass from left to right. The first help, version or unknown
 * option is answered on the spot and returned with exitCode set, so the arguments after it are not
 * looked at; otherwise the caller gets operands alone.
 */
#include "tools/common/tool_options.h"

#include <cstdio>

#ifndef TAVRINE_VERSION
#define TAVRINE_VERSION "0"
#endif

namespace tav::tools {

ToolOptions readToolOptions(std::string_view program, std::string_view usage,
                            const std::vector<std::string>& args) {
  ToolOptions out;
  bool optionsEnd = false;
  for (const std::string& a : args) {
    if (!optionsEnd && a == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && (a == "--help" || a == "-h")) {
      std::fwrite(usage.data(), 1, usage.size(), stdout);
      std::fflush(stdout);
      out.exitCode = 0;
      return out;
    } else if (!optionsEnd && a == "--version") {
      std::printf("%.*s %s\n", static_cast<int>(program.size()), program.data(), TAVRINE_VERSION);
      std::fflush(stdout);
      out.exitCode = 0;
      return out;
    } else if (!optionsEnd && a.size() > 1 && a[0] == '-') {
      out.exitCode = usageError(program, "unknown option '" + a + "'");
      return out;
    } else {
      // A lone "-" lands here too, as does all that follows the first "--": "-- -x --" gives "-x"
      // and "--".
      out.operands.push_back(a);
    }
  }
  return out;
}

int usageError(std::string_view program, std::string_view what) {
  // A view need not end in a NUL, which %s relies on.
  std::string p(program);
  std::fprintf(stderr, "%s: %.*s\nTry '%s --help' for more information.\n", p.c_str(),
               static_cast<int>(what.size()), what.data(), p.c_str());
  return EXIT_USAGE;
}

}  // namespace tav::tools
