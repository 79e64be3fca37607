// Camera formats as the platform backends list them, and the text that
// names a format in the settings ("1280 x 720 @ 30 fps YUY2").
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/video_subtypes.h"

namespace tav::capture {

// A 16-byte video subtype identifier (platform/video_subtypes.h).
using VideoSubtype = platform::VideoSubtype;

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
