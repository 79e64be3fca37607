// The rows of a grabbed RGB24 frame as a JPEG encoder takes them. Frames
// come with each row padded to a multiple of 4 bytes and, when the
// camera's default stride is negative, stored bottom-up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tav::capture {

struct PhotoRows {
  std::size_t rowLength;  // (3 × width + 3) / 4 × 4
  std::size_t firstRow;   // byte offset of the picture's top row
  std::ptrdiff_t stride;  // from one picture row to the next below it
};
// A frame of more than one row with a negative default stride starts at
// its last row and steps back; otherwise it starts at byte 0. A single row
// is always taken top-down.
PhotoRows photoRows(std::uint32_t width, std::uint32_t height, std::int32_t defaultStride);

// Byte order of the frame's pixels: RGB, or BGR as the Windows RGB24
// frames store them.
enum PixelOrder { PIXELS_RGB, PIXELS_BGR };

// The picture top-down as tightly packed R, G, B bytes (3 × width per
// row). Empty when the frame is empty or holds fewer bytes than its
// height in rows.
std::vector<std::uint8_t> packPhotoRows(std::span<const std::uint8_t> frame, std::uint32_t width,
                                        std::uint32_t height, std::int32_t defaultStride,
                                        PixelOrder order);

}  // namespace tav::capture
