// The capture toolbar's strip as the program carries it, and the bitmap
// the Windows flavour ships: the same five pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/linux/capture/toolbar_images.h"

namespace tav::platform {
namespace {

// Compares the strip from toolbarStrip() pixel by pixel with the pictures from toolbarImage() and
// with resources/toolbar.bmp. Rgba is the common form for these comparisons: pixel() brings one
// pixbuf pixel into it, and pixels() collects a picture row by row, so px[y * 24 + x] is the pixel
// at (x, y). The bitmap test decodes the file by hand, reads header fields with le(), and needs
// TAVRINE_SOURCE_DIR in the environment.
struct Rgba {
  std::uint8_t r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

Rgba pixel(GdkPixbuf* p, int x, int y) {
  // Rows are stepped by the rowstride because a row may be longer than width times channels.
  const guchar* row = gdk_pixbuf_read_pixels(p) + y * gdk_pixbuf_get_rowstride(p);
  const guchar* px = row + x * gdk_pixbuf_get_n_channels(p);
  return {px[0], px[1], px[2], gdk_pixbuf_get_has_alpha(p) ? px[3] : std::uint8_t{255}};
}

std::vector<Rgba> pixels(GdkPixbuf* p) {
  std::vector<Rgba> out;
  for (int y = 0; y < gdk_pixbuf_get_height(p); ++y)
    for (int x = 0; x < gdk_pixbuf_get_width(p); ++x) out.push_back(pixel(p, x, y));
  return out;
}

TEST(ToolbarImages, FivePicturesOf24PixelsThatDiffer) {
  PixbufHandle strip = toolbarStrip();
  ASSERT_TRUE(strip);
  EXPECT_EQ(gdk_pixbuf_get_width(strip.get()), 120);
  EXPECT_EQ(gdk_pixbuf_get_height(strip.get()), 24);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(strip.get()));

  std::vector<std::vector<Rgba>> seen;
  for (int i = 0; i < TOOLBAR_IMAGE_COUNT; ++i) {
    SCOPED_TRACE(i);
    PixbufHandle image = toolbarImage(i);
    ASSERT_TRUE(image);
    EXPECT_EQ(gdk_pixbuf_get_width(image.get()), 24);
    EXPECT_EQ(gdk_pixbuf_get_height(image.get()), 24);
    std::vector<Rgba> px = pixels(image.get());
    // Each picture is its own part of the strip.
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) ASSERT_EQ(px[y * 24 + x], pixel(strip.get(), i * 24 + x, y));
    // A picture on a transparent ground: the corners show through, and
    // a good part of it is drawn.
    EXPECT_EQ(px.front().a, 0);
    EXPECT_EQ(px.back().a, 0);
    std::size_t opaque = 0;
    for (const Rgba& p : px) opaque += p.a == 255;
    // 24 * 24 / 5 is 115, so at least 116 pixels must have full alpha; half-transparent ones do
    // not count.
    EXPECT_GT(opaque, 24u * 24 / 5);
    for (const std::vector<Rgba>& other : seen) EXPECT_NE(px, other);
    seen.push_back(std::move(px));
  }
  // The indexes just outside 0 to TOOLBAR_IMAGE_COUNT - 1 give an empty handle.
  EXPECT_FALSE(toolbarImage(-1));
  EXPECT_FALSE(toolbarImage(TOOLBAR_IMAGE_COUNT));
}

std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  // Little-endian, so the highest byte goes in first: 78 00 00 00 in hex gives 120. The cast keeps
  // a byte above 0x7F from being sign-extended where char is signed.
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

TEST(ToolbarImages, TheWindowsBitmapHoldsTheSamePictures) {
  const char* source = std::getenv("TAVRINE_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream in(std::string(source) + "/resources/toolbar.bmp", std::ios::binary);
  std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bmp.size(), 118u);
  ASSERT_EQ(bmp.substr(0, 2), "BM");
  ASSERT_EQ(le(bmp, 18, 4), 120u);  // width
  ASSERT_EQ(le(bmp, 22, 4), 24u);   // height, bottom-up
  ASSERT_EQ(le(bmp, 28, 2), 4u);    // 16 colours
  ASSERT_EQ(le(bmp, 30, 4), 0u);    // not compressed
  std::size_t palette = 14 + le(bmp, 14, 4), bits = le(bmp, 10, 4);
  ASSERT_GE(bmp.size(), bits + 60 * 24);

  PixbufHandle strip = toolbarStrip();
  ASSERT_TRUE(strip);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 120; ++x) {
      // Two pixels share a byte, so a row takes 60 bytes, and the bottom row is stored first: y =
      // 0 starts 23 * 60 = 1380 bytes into the bits. The left pixel of a pair is the high half of
      // the byte.
      auto byte = static_cast<std::uint8_t>(bmp[bits + (23 - y) * 60 + x / 2]);
      unsigned index = x % 2 ? byte & 0x0F : byte >> 4;
      const char* c = &bmp[palette + index * 4];  // blue, green, red, 0
      Rgba fromBmp{static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c[1]),
                   static_cast<std::uint8_t>(c[0]), 255};
      Rgba fromPng = pixel(strip.get(), x, y);
      // The toolbar shows (192, 192, 192) as transparent.
      if (fromPng.a == 0) {
        ASSERT_EQ(fromBmp, (Rgba{192, 192, 192, 255})) << x << "," << y;
      } else {
        // fromBmp has alpha 255, so a partly transparent pixel in the strip fails here too.
        ASSERT_EQ(fromBmp, fromPng) << x << "," << y;
      }
    }
}

}  // namespace
}  // namespace tav::platform
