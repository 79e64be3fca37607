// The service console's input lines and its JSON output. A call line gives
// four texts; every text it prints is valid JSON text that reads back as
// the same units.
#include "tests/fuzz/fuzz_input.h"
#include "text/utf.h"
#include "tools/exec/console_line.h"

namespace {

using namespace tav;

void checkQuoteRoundTrip(std::u16string_view text) {
  std::string quoted = console::jsonQuote(text);
  std::string line = "[" + quoted + "," + quoted + "," + quoted + "," + quoted + "]";
  console::ConsoleLine back = console::parseConsoleLine(line);
  fuzz::require(back.kind == console::ConsoleLine::CALL && back.call.size() == 4);
  fuzz::require(back.call[0] == text);
  // A statement built in UTF-8 prints as its UTF-16 form does.
  std::string utf8 = text::utf16ToUtf8(text);
  std::string a(console::JSON_ESCAPE_ROOM * text.size(), '\0');
  std::string b(console::JSON_ESCAPE_ROOM * utf8.size(), '\0');
  a.resize(static_cast<std::size_t>(console::jsonEscapeInto(a.data(), text) - a.data()));
  b.resize(static_cast<std::size_t>(console::jsonEscapeUtf8Into(b.data(), utf8) - b.data()));
  fuzz::require(a == b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  console::ConsoleLine parsed = console::parseConsoleLine(line);
  if (parsed.kind == console::ConsoleLine::CALL) {
    fuzz::require(parsed.call.size() == 4);
    for (const std::u16string& text : parsed.call) checkQuoteRoundTrip(text);
  } else if (parsed.kind == console::ConsoleLine::WAIT) {
    fuzz::require(parsed.waitMs >= 0);
  } else {
    fuzz::require(!parsed.error.empty());
  }
  checkQuoteRoundTrip(fuzz::asUtf16(data, size));
  return 0;
}
