// SHA-256 and HMAC-SHA-256 (FIPS 180-4, RFC 2104), for deriving
// identifiers from machine secrets without revealing them.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace tav::appcore {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view data);
Sha256Digest hmacSha256(std::string_view key, std::string_view message);

}  // namespace tav::appcore
