/*
 * Turns a camera format into the settings text and maps codes and names onto subtype identifiers,
 * leaving the table itself to the platform.
 */
#include "services/capture/capture_format.h"

#include "bridge/results.h"

namespace tav::capture {

VideoSubtype subtypeFromFourCC(std::string_view code) {
  std::uint32_t v = 0;
  // The first character lands in the lowest byte: "YUY2" gives 0x32595559. A code shorter than
  // four leaves the upper bytes zero.
  for (std::size_t i = 0; i < 4 && i < code.size(); ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(code[i])) << (8 * i);
  return platform::subtypeOf(v);
}

std::optional<VideoSubtype> subtypeNamed(std::u16string_view name) {
  return platform::subtypeTableId(name);
}

std::u16string_view subtypeName(const VideoSubtype& subtype) {
  return platform::subtypeTableName(subtype).value_or(u"<unknown>");
}

std::u16string describeFormat(const CaptureFormat& f) {
  // The platform prints these as signed 32-bit numbers (%d).
  auto asInt = [](std::uint32_t v) { return static_cast<long long>(static_cast<std::int32_t>(v)); };
  // Integer division drops the fraction: 30000 / 1001 gives 29.
  std::uint32_t rate = f.rateDenominator ? f.rateNumerator / f.rateDenominator : 0;
  std::u16string out;
  appendDecimal(out, asInt(f.width));
  out += u" x ";
  appendDecimal(out, asInt(f.height));
  out += u" @ ";
  appendDecimal(out, asInt(rate));
  out += u" fps ";
  out += subtypeName(f.subtype);
  return out;
}

}  // namespace tav::capture
