// UTF-8 <-> UTF-16 conversion for the platform edges. Invalid input is
// replaced by U+FFFD; lone surrogates are written as such in UTF-8
// (WTF-8) so texts round-trip.
#pragma once
#include <string>
#include <string_view>

namespace tav::platform {

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);
// Appends the decoded text quoted for a script literal in `quote`: the
// same units as appendQuoted(out, utf8ToUtf16(text), quote), in one pass
// without the intermediate text.
void utf8ToUtf16AppendQuoted(std::u16string& out, std::string_view text, char16_t quote);
void utf16ToUtf8Append(std::string& out, std::u16string_view text);
// Strict check: well-formed UTF-8 with no surrogates and no overlongs.
bool isValidUtf8(std::string_view text);

}  // namespace tav::platform
