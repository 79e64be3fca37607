// Standard Base64 (RFC 4648 alphabet, "=" padding) on 8-bit text.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

// Nothing when there is no input (a null pointer); "" for zero bytes.
std::optional<std::string> base64Encode(const void* bytes, std::size_t count);
// Nothing for no input or a count that is not a multiple of 4; characters
// outside the alphabet count as zero bits.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace tav
