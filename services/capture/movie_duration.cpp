#include "services/capture/movie_duration.h"

#include <algorithm>
#include <optional>

#include "platform/mapped_file.h"

namespace tav::capture {

namespace {

constexpr std::int64_t UNITS_PER_SECOND = 10000000;

std::uint32_t readBe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void writeBe(std::uint8_t* p, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
}

struct Box {
  std::size_t offset;
  std::size_t size;  // clipped to the end of the walk
};

// The walk of one level: boxes from `begin` while a whole header lies
// before `end`.
std::optional<Box> findBox(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end,
                           const char (&type)[5]) {
  std::size_t off = begin;
  while (off + 8 < end) {
    const std::uint8_t* p = bytes.data() + off;
    std::uint32_t size = readBe32(p);
    if (std::equal(type, type + 4, p + 4)) return Box{off, std::min<std::size_t>(size, end - off)};
    if (size < 8) return std::nullopt;
    off += size;
  }
  return std::nullopt;
}

}  // namespace

std::int64_t movieDurationUnits(std::uint32_t timeScale, std::int64_t elapsed) {
  std::int64_t divisor = UNITS_PER_SECOND / timeScale;
  return elapsed / divisor;
}

DurationFix fixMovieDurationBytes(std::span<std::uint8_t> file, std::int64_t elapsed) {
  std::optional<Box> moov = findBox(file, 0, file.size(), "moov");
  if (!moov) return DURATION_NO_MOVIE_BOX;
  // A movie box too small for its own header has no children.
  if (moov->size < 8) return DURATION_NO_MOVIE_HEADER;
  std::optional<Box> mvhd = findBox(file, moov->offset + 8, moov->offset + moov->size, "mvhd");
  if (!mvhd) return DURATION_NO_MOVIE_HEADER;

  // Both fields must lie inside the header box as well as the file, so a
  // damaged size never lets the write land in the next box.
  if (mvhd->size < 12) return DURATION_SHORT_HEADER;
  std::uint8_t* header = file.data() + mvhd->offset;
  std::uint8_t version = header[8];
  std::size_t scaleAt = 0, durationAt = 0, durationBytes = 0;
  if (version == 0) {
    scaleAt = 20, durationAt = 24, durationBytes = 4;
  } else if (version == 1) {
    scaleAt = 28, durationAt = 32, durationBytes = 8;
  } else {
    return DURATION_UNKNOWN_VERSION;
  }
  if (mvhd->size < durationAt + durationBytes) return DURATION_SHORT_HEADER;

  std::uint32_t timeScale = readBe32(header + scaleAt);
  if (timeScale == 0) return DURATION_ZERO_TIME_SCALE;
  if (timeScale > UNITS_PER_SECOND) return DURATION_SCALE_TOO_FINE;
  std::int64_t duration = movieDurationUnits(timeScale, elapsed);
  // Version 0 keeps the low 32 bits.
  writeBe(header + durationAt, static_cast<std::uint64_t>(duration),
          static_cast<int>(durationBytes));
  return DURATION_FIXED;
}

DurationFix fixMovieDuration(std::u16string_view path, std::int64_t elapsed) {
  platform::MappedFileHandle mapped = platform::mapFileReadWrite(path);
  if (!mapped) return DURATION_NO_FILE;
  return fixMovieDurationBytes(platform::mappedBytes(*mapped), elapsed);
}

}  // namespace tav::capture
