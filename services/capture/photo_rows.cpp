/*
 * Turns a grabbed 24-bit frame into packed top-down R, G, B rows: photoRows finds the top row and
 * the step between rows, and packPhotoRows copies along that path without the padding.
 */
#include "services/capture/photo_rows.h"

#include <cstring>

namespace tav::capture {

PhotoRows photoRows(std::uint32_t width, std::uint32_t height, std::int32_t defaultStride) {
  // Rounds up to a multiple of 4: width 5 gives 15 + 3 = 18, 18 / 4 = 4, so 16 bytes.
  std::size_t row = (3 * static_cast<std::size_t>(width) + 3) / 4 * 4;
  if (height > 1 && defaultStride < 0)
    return {row, (static_cast<std::size_t>(height) - 1) * row, -static_cast<std::ptrdiff_t>(row)};
  return {row, 0, static_cast<std::ptrdiff_t>(row)};
}

std::vector<std::uint8_t> packPhotoRows(std::span<const std::uint8_t> frame, std::uint32_t width,
                                        std::uint32_t height, std::int32_t defaultStride,
                                        PixelOrder order) {
  if (width == 0 || height == 0) return {};
  PhotoRows layout = photoRows(width, height, defaultStride);
  // Dividing avoids a product that could overflow; rowLength is at least 4 here because width is
  // not zero.
  if (frame.size() / layout.rowLength < height) return {};
  std::size_t packed = 3 * static_cast<std::size_t>(width);
  std::vector<std::uint8_t> out(packed * height);
  std::uint8_t* dst = out.data();
  for (std::uint32_t y = 0; y < height; ++y, dst += packed) {
    // Bottom-up with 3 rows of 16 bytes, firstRow is 32 and the rows are read at 32, 16 and 0.
    const std::uint8_t* src = frame.data() + layout.firstRow +
                              static_cast<std::ptrdiff_t>(y) * layout.stride;
    if (order == PIXELS_RGB) {
      std::memcpy(dst, src, packed);
    } else {
      for (std::size_t x = 0; x < packed; x += 3) {
        dst[x] = src[x + 2];
        dst[x + 1] = src[x + 1];
        dst[x + 2] = src[x];
      }
    }
  }
  return out;
}

}  // namespace tav::capture
