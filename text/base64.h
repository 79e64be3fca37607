// Standard Base64 (RFC 4648 alphabet, "=" padding) on 8-bit text.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

// Nothing when there is no input (a null pointer); "" for zero bytes.
std::optional<std::string> base64Encode(const void* bytes, std::size_t count);
// The length of the Base64 text of `count` bytes.
constexpr std::size_t base64Length(std::size_t count) { return 4 * ((count + 2) / 3); }
// Writes the Base64 text of `count` bytes at `out`, which has room for
// base64Length(count) characters (a text built in place, a piece at a
// time); gives the end of what was written.
char* base64EncodeInto(char* out, const void* bytes, std::size_t count);
// Nothing for no input or a count that is not a multiple of 4; characters
// outside the alphabet count as zero bits.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace tav
