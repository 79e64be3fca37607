#include "services/appcore/device_hash.h"

#include "platform/hardware_profile.h"
#include "services/appcore/sha256.h"
#include "text/ascii.h"

namespace tav::appcore {

namespace {

// Separates this program's derivation from any other program's use of
// the same machine identity.
constexpr std::string_view DERIVATION_LABEL = "Tavrine device hash v1";

}  // namespace

std::u16string guidFromMachineIdentity(std::string_view identity) {
  Sha256Digest d = hmacSha256(identity, DERIVATION_LABEL);
  d[6] = static_cast<std::uint8_t>((d[6] & 0x0F) | 0x40);
  d[8] = static_cast<std::uint8_t>((d[8] & 0x3F) | 0x80);
  std::u16string out = u"{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back(u'-');
    out.push_back(ascii::upperHexDigit<char16_t>(d[i] >> 4));
    out.push_back(ascii::upperHexDigit<char16_t>(d[i]));
  }
  out.push_back(u'}');
  return out;
}

std::optional<std::u16string> deviceHash() {
  if (std::optional<std::u16string> profile = platform::currentHardwareProfileGuid())
    return profile;
  if (std::optional<std::string> identity = platform::machineIdentity())
    return guidFromMachineIdentity(*identity);
  return std::nullopt;
}

}  // namespace tav::appcore
