// tavrine-scramble encode <plain script> <scrambled file>
// tavrine-scramble decode <scrambled file> <plain script>
//
// The same scrambling as the application core service, with the key this
// program was built with: what "encode" writes, "getAppJs" and
// "executeAppCode" read back.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/whole_file.h"
#include "services/appcore/scramble.h"
#include "text/utf.h"
#include "tools/common/tool_options.h"

#ifdef _WIN32
#include "text/wide.h"
#endif

namespace {

using namespace tav;

constexpr char PROGRAM[] = "tavrine-scramble";
constexpr char USAGE[] =
    "Usage: tavrine-scramble encode|decode IN OUT\n"
    "Scrambles (encode) or unscrambles (decode) the application script IN into\n"
    "OUT with the key this build of the host was made with. A packaged\n"
    "application ships the scrambled script as www/jadro/js/native-app.js.encoded.\n"
    "\n"
    "  --help         print this text and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Exit codes:\n"
    "   0  OUT was written\n"
    "   1  IN cannot be read or is not a scrambled file, or OUT cannot be written\n"
    "   2  a wrong command line\n";

int fail(const char* what, std::u16string_view path, const platform::Status& cause = {}) {
  std::string p = text::utf16ToUtf8(path);
  std::string why = cause ? std::string() : ": " + cause.description();
  std::fprintf(stderr, "tavrine-scramble: %s %s%s\n", what, p.c_str(), why.c_str());
  return 1;
}

int run(std::u16string_view command, std::u16string_view in, std::u16string_view out) {
  bool encode = command == u"encode";
  platform::Result<std::string> content = platform::readWholeFile(in);
  if (!content) return fail("cannot read", in, content.status());
  std::optional<std::string> result = encode ? appcore::scramble(*content)
                                             : appcore::unscramble(*content);
  if (!result) return fail("not a scrambled file (length not a multiple of 4):", in);
  if (platform::Status written = platform::writeWholeFile(out, *result); !written)
    return fail("cannot write", out, written);
  return 0;
}

// The command line as UTF-8 texts.
int runWith(const std::vector<std::string>& args) {
  tools::ToolOptions options = tools::readToolOptions(PROGRAM, USAGE, args);
  if (options.exitCode) return *options.exitCode;
  const std::vector<std::string>& operands = options.operands;
  if (operands.empty()) return tools::usageError(PROGRAM, "no command (encode or decode)");
  if (operands[0] != "encode" && operands[0] != "decode")
    return tools::usageError(PROGRAM, "unknown command '" + operands[0] + "'");
  if (operands.size() != 3)
    return tools::usageError(PROGRAM, operands[0] + " takes two files, IN and OUT");
  return run(text::utf8ToUtf16(operands[0]), text::utf8ToUtf16(operands[1]),
             text::utf8ToUtf16(operands[2]));
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(text::utf16ToUtf8(text::wideView(argv[i])));
  return runWith(args);
}
#else
int main(int argc, char** argv) { return runWith(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
