// The console prints statements built in UTF-8 exactly as it prints their
// UTF-16 form.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/utf.h"
#include "tools/exec/console_line.h"

namespace tav::console {
namespace {

// The escaper gets a bare pointer and no size, so the string must have its full room beforehand:
// JSON_ESCAPE_ROOM chars for each unit. The returned end then cuts off what was not written; empty
// text gives an empty string.
std::string escape16(std::u16string_view text) {
  std::string out(JSON_ESCAPE_ROOM * text.size(), '\0');
  out.resize(static_cast<std::size_t>(jsonEscapeInto(out.data(), text) - out.data()));
  return out;
}

// Here the room is counted per byte of the UTF-8 text, not per unit.
std::string escape8(std::string_view text) {
  std::string out(JSON_ESCAPE_ROOM * text.size(), '\0');
  out.resize(static_cast<std::size_t>(jsonEscapeUtf8Into(out.data(), text) - out.data()));
  return out;
}

TEST(ConsoleOutput, Utf8StatementsPrintAsTheirUtf16Form) {
  // Surrogates stand alone here but can meet in a text: 0xD800 then 0xDFFF reads as the pair for
  // U+103FF, while the reverse order leaves two lone ones. The NUL needs the counted constructor,
  // as a literal would end at it and add nothing.
  const std::u16string pieces[] = {u"plain text longer than sixteen units",
                                   u"a",
                                   u"\"",
                                   u"\\",
                                   u"\n",
                                   std::u16string(1, u'\0'),
                                   u"\x1f",
                                   u"\x7f",
                                   u"\u00e9",
                                   u"\u65e5",
                                   u"\u2027",
                                   u"\u2028",
                                   u"\u2029",
                                   u"\u202a",
                                   u"\U0001F600",
                                   std::u16string(1, u'\xD800'),
                                   std::u16string(1, u'\xDFFF'),
                                   u"\uE000",
                                   u"\uFFFD"};
  // The fixed seed makes the same texts on every run, so the round printed on failure is enough to
  // find the text again.
  std::mt19937 rng(5);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    // From 0 to 39 pieces, so the empty text is tried too.
    std::size_t n = rng() % 40;
    for (std::size_t i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
    ASSERT_EQ(escape8(text::utf16ToUtf8(text)), escape16(text)) << round;
  }
}

}  // namespace
}  // namespace tav::console
