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

#include "platform/utf.h"
#include "platform/whole_file.h"
#include "services/appcore/scramble.h"

namespace {

using namespace tav;

int usage() {
  std::fputs("usage: tavrine-scramble encode|decode <input> <output>\n", stderr);
  return 2;
}

int fail(const char* what, std::u16string_view path, const platform::Status& cause = {}) {
  std::string p = platform::utf16ToUtf8(path);
  std::string why = cause ? std::string() : ": " + cause.description();
  std::fprintf(stderr, "tavrine-scramble: %s %s%s\n", what, p.c_str(), why.c_str());
  return 1;
}

int run(std::u16string_view command, std::u16string_view in, std::u16string_view out) {
  bool encode = command == u"encode";
  if (!encode && command != u"decode") return usage();
  platform::Result<std::string> content = platform::readWholeFile(in);
  if (!content) return fail("cannot read", in, content.status());
  std::optional<std::string> result = encode ? appcore::scramble(*content)
                                             : appcore::unscramble(*content);
  if (!result) return fail("not a scrambled file (length not a multiple of 4):", in);
  if (platform::Status written = platform::writeWholeFile(out, *result); !written)
    return fail("cannot write", out, written);
  return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return usage();
  auto arg = [&](int i) { return std::u16string(reinterpret_cast<const char16_t*>(argv[i])); };
  return run(arg(1), arg(2), arg(3));
}
#else
int main(int argc, char** argv) {
  if (argc != 4) return usage();
  auto arg = [&](int i) { return platform::utf8ToUtf16(argv[i]); };
  return run(arg(1), arg(2), arg(3));
}
#endif
