#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "services/capture/photo_rows.h"

namespace tav::capture {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PhotoRows, RowsArePaddedToFourBytes) {
  struct {
    std::uint32_t width;
    std::size_t row;
  } cases[] = {{641, 1924}, {640, 1920}, {642, 1928}, {1, 4}, {2, 8}, {3, 12}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(photoRows(c.width, 2, 0).rowLength, c.row) << c.width;
}

TEST(PhotoRows, NegativeStrideStartsAtTheLastRow) {
  struct {
    std::uint32_t height;
    std::int32_t stride;
    std::size_t first;
    std::ptrdiff_t step;
  } cases[] = {
      {480, -1924, 479 * 1924, -1924},
      {480, 1924, 0, 1924},
      {480, 0, 0, 1924},  // no stride known: top-down
      {2, -1, 1924, -1924},
      {1, -1924, 0, 1924},  // one row is always top-down
  };
  for (const auto& c : cases) {
    PhotoRows r = photoRows(641, c.height, c.stride);
    EXPECT_EQ(r.firstRow, c.first) << c.height << " " << c.stride;
    EXPECT_EQ(r.stride, c.step) << c.height << " " << c.stride;
  }
}

// A 2 × 3 frame of distinct pixel bytes with rows padded from 6 to 8 bytes.
const Bytes FRAME = {
    1,  2,  3,  4,  5,  6,  0xEE, 0xEE,  // buffer row 0
    11, 12, 13, 14, 15, 16, 0xEE, 0xEE,  // buffer row 1
    21, 22, 23, 24, 25, 26, 0xEE, 0xEE,  // buffer row 2
};

TEST(PackPhotoRows, TopDownTightRgb) {
  EXPECT_EQ(packPhotoRows(FRAME, 2, 3, 8, PIXELS_RGB),
            (Bytes{1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26}));
  EXPECT_EQ(packPhotoRows(FRAME, 2, 3, -8, PIXELS_RGB),
            (Bytes{21, 22, 23, 24, 25, 26, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(packPhotoRows(FRAME, 2, 3, -8, PIXELS_BGR),
            (Bytes{23, 22, 21, 26, 25, 24, 13, 12, 11, 16, 15, 14, 3, 2, 1, 6, 5, 4}));
  EXPECT_EQ(packPhotoRows(std::span(FRAME).first(8), 2, 1, -8, PIXELS_RGB),
            (Bytes{1, 2, 3, 4, 5, 6}));
}

// Frames carry whole padded rows: one byte short of that is refused,
// whichever end the picture starts at.
TEST(PackPhotoRows, ShortOrEmptyFramesGiveNothing) {
  EXPECT_TRUE(packPhotoRows(std::span(FRAME).first(23), 2, 3, 8, PIXELS_RGB).empty());
  EXPECT_TRUE(packPhotoRows(std::span(FRAME).first(23), 2, 3, -8, PIXELS_RGB).empty());
  EXPECT_TRUE(packPhotoRows({}, 2, 3, 8, PIXELS_RGB).empty());
  EXPECT_TRUE(packPhotoRows(FRAME, 0, 3, 8, PIXELS_RGB).empty());
  EXPECT_TRUE(packPhotoRows(FRAME, 2, 0, 8, PIXELS_RGB).empty());
}

}  // namespace
}  // namespace tav::capture
