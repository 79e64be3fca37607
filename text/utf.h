// UTF-8 <-> UTF-16 conversion for the platform edges. Invalid input is
// replaced by U+FFFD; lone surrogates are written as such in UTF-8
// (WTF-8) so texts round-trip.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tav::text {

std::u16string utf8ToUtf16(std::string_view text);
// The same units written to `out`, which has room for text.size() (no
// byte gives more than one unit); answers how many were written.
std::size_t utf8ToUtf16Into(std::string_view text, char16_t* out);
std::string utf16ToUtf8(std::u16string_view text);
// Appends the text quoted for a script literal in `quote` (' or "): the
// bytes of utf16ToUtf8(quoteScriptText(utf8ToUtf16(text), quote)) in one
// pass without the UTF-16 text, for statements that carry a whole file.
void utf8AppendQuoted(std::string& out, std::string_view text, char quote);
// For a text quoted piece by piece: how many bytes at the end of `piece`
// to hold back and put ahead of the next piece, so that the pieces quote
// to the same bytes as the whole. They are a sequence the next piece may
// complete, and an encoded high surrogate that an encoded low one there
// may pair with.
std::size_t utf8PieceTail(std::string_view piece);
void utf16ToUtf8Append(std::string& out, std::u16string_view text);
// Strict check: well-formed UTF-8 with no surrogates and no overlongs.
bool isValidUtf8(std::string_view text);

}  // namespace tav::text
