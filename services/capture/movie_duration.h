// Replaces the movie duration stored in a finished MP4 file by the time
// measured while recording. Only the movie header's duration field is
// touched; the file is mapped, not read.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace tav::capture {

enum DurationFix {
  DURATION_FIXED,
  DURATION_NO_FILE,          // missing, not openable or not mappable (also empty)
  DURATION_NO_MOVIE_BOX,     // no top-level "moov" before a walk-ending box
  DURATION_NO_MOVIE_HEADER,  // no "mvhd" among the movie box's children
  DURATION_SHORT_HEADER,     // the header's fields lie outside the box or the file
  DURATION_UNKNOWN_VERSION,  // a header version other than 0 and 1
  DURATION_ZERO_TIME_SCALE,
  DURATION_SCALE_TOO_FINE,  // above 10 000 000 units a second
};

// The duration in the movie's time scale: elapsed (100-nanosecond units)
// divided by 10 000 000 / timeScale, both divisions integer, the second
// signed and truncating toward zero. timeScale must be 1 to 10 000 000.
std::int64_t movieDurationUnits(std::uint32_t timeScale, std::int64_t elapsed);

// The correction over the file's bytes. Boxes are found by walking sizes
// (32-bit big-endian, counting the 8-byte header): "moov" among the
// top-level boxes, "mvhd" among its children; a size below 8 (0 or 1
// included) ends a walk as not found. A version 0 header keeps a 32-bit
// time scale at bytes 20-23 and duration at 24-27; a version 1 header
// 64-bit times, so its time scale is at 28-31 and its duration at 32-39.
// The bytes are changed only when the result is DURATION_FIXED.
DurationFix fixMovieDurationBytes(std::span<std::uint8_t> file, std::int64_t elapsed);

// The same over the file at `path`, mapped for reading and writing.
DurationFix fixMovieDuration(std::u16string_view path, std::int64_t elapsed);

}  // namespace tav::capture
