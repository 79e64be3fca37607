// Camera formats as the platform backends list them, and the text that
// names a format in the settings ("1280 x 720 @ 30 fps YUY2").
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace tav::capture {

// A 16-byte video subtype identifier, laid out like the Windows GUID so a
// Media Foundation subtype copies into it unchanged (std::bit_cast).
struct VideoSubtype {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::array<std::uint8_t, 8> data4;
  friend bool operator==(const VideoSubtype&, const VideoSubtype&) = default;
};
static_assert(sizeof(VideoSubtype) == 16 && std::is_trivially_copyable_v<VideoSubtype>);

// The identifier built on a four-character code ("YUY2", "dvc "), as
// the media-type identifiers of the subtype table are.
VideoSubtype subtypeFromFourCC(std::string_view code);
// The identifier of a name of the subtype table ("NV12", "RGB24", "MJPG");
// nothing for a name not in the table. Lets a backend without the
// platform's identifiers map its pixel formats onto the table.
std::optional<VideoSubtype> subtypeNamed(std::u16string_view name);
// The table's name of the identifier, or "<unknown>".
std::u16string_view subtypeName(const VideoSubtype& subtype);

// One native format of a camera.
struct CaptureFormat {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t rateNumerator = 0;
  std::uint32_t rateDenominator = 1;
  VideoSubtype subtype{};
  bool progressive = true;
};

// "%d x %d @ %d fps %s": width, height, the integer frame rate (the
// quotient, truncated; 0 when the denominator is 0) and the subtype name.
std::u16string describeFormat(const CaptureFormat& format);

}  // namespace tav::capture
