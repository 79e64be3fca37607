// Quoting and Base64. Quoted text never ends its literal early nor holds a
// line break; Base64 decodes what it encoded, and decoding any text is
// either refused or re-encodes to the same canonical form.
#include "bridge/results.h"
#include "tests/fuzz/fuzz_input.h"
#include "text/base64.h"

namespace {

using namespace tav;

void checkQuoted(std::u16string_view original, char16_t quote) {
  std::u16string q = quoteScriptText(original, quote);
  bool escaped = false;
  for (char16_t c : q) {
    if (escaped) {
      escaped = false;
      continue;
    }
    if (c == u'\\') {
      escaped = true;
      continue;
    }
    fuzz::require(c != quote && c != u'\n' && c != u'\r' && c != 0x2028 && c != 0x2029);
  }
  fuzz::require(!escaped);
  std::u16string appended = u"x";
  appendQuoted(appended, original, quote);
  fuzz::require(appended.substr(1) == q);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string text = fuzz::asUtf16(data, size);
  checkQuoted(text, u'\'');
  checkQuoted(text, u'"');

  std::optional<std::string> encoded = base64Encode(data, size);
  fuzz::require(encoded.has_value());
  std::optional<std::string> decoded = base64Decode(*encoded);
  fuzz::require(decoded && decoded->size() == size &&
                (size == 0 || std::memcmp(decoded->data(), data, size) == 0));

  std::string_view asText(reinterpret_cast<const char*>(data), size);
  if (std::optional<std::string> any = base64Decode(asText)) {
    std::optional<std::string> again = base64Encode(any->data(), any->size());
    fuzz::require(again && base64Decode(*again) == any);
  }
  return 0;
}
