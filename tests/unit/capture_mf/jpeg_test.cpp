// JPEG photos with GDI+: the picture read back has the size, the colours
// and the orientation written, for both stride signs and padded rows; an
// existing file is replaced and a link at the path is not followed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/capture.h"
#include "platform/syscalls.h"
#include "tests/unit/capture_mf/mf_fixture.h"
#include "text/utf.h"

namespace tav::test {
namespace {

class JpegTest : public MediaTest {};

// Rows of B, G, R bytes padded to 4: the top half red, the bottom half
// blue, stored bottom-up when `bottomUp`.
std::vector<uint8_t> picture(uint32_t w, uint32_t h, bool bottomUp) {
  size_t row = (3 * w + 3) / 4 * 4;
  std::vector<uint8_t> out(row * h, 0xEE);  // padding that must not show
  for (uint32_t y = 0; y < h; ++y) {
    uint32_t pictureRow = bottomUp ? h - 1 - y : y;
    bool top = pictureRow < (h + 1) / 2;
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = out.data() + y * row + x * 3;
      p[0] = top ? 0 : 255;  // blue
      p[1] = 0;
      p[2] = top ? 255 : 0;  // red
    }
  }
  return out;
}

bool reddish(uint32_t argb) { return ((argb >> 16) & 0xff) > 180 && (argb & 0xff) < 80; }
bool bluish(uint32_t argb) { return (argb & 0xff) > 180 && ((argb >> 16) & 0xff) < 80; }

TEST_F(JpegTest, PictureReadsBackUprightForEitherStride) {
  struct Case {
    uint32_t w, h;
    bool bottomUp;
  };
  for (Case c : {Case{641, 8, false}, Case{641, 8, true}, Case{3, 2, true}, Case{1, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.bottomUp ? " bottom-up" : ""));
    std::vector<uint8_t> bytes = picture(c.w, c.h, c.bottomUp);
    ptrdiff_t row = (3 * static_cast<ptrdiff_t>(c.w) + 3) / 4 * 4;
    const uint8_t* first = c.bottomUp ? bytes.data() + (c.h - 1) * row : bytes.data();
    std::filesystem::path path = folder_ / "photo.jpg";
    ASSERT_TRUE(
        platform::writeJpegFile(path.u16string(), c.w, c.h, first, c.bottomUp ? -row : row, 85));
    ReadPicture read = readJpeg(path);
    ASSERT_EQ(read.width, c.w);
    ASSERT_EQ(read.height, c.h);
    EXPECT_TRUE(reddish(read.pixel(c.w / 2, 0))) << std::hex << read.pixel(c.w / 2, 0);
    if (c.h > 2) {
      EXPECT_TRUE(bluish(read.pixel(c.w / 2, c.h - 1))) << std::hex << read.pixel(c.w / 2, c.h - 1);
      // The last pixel of a row is picture, not padding.
      EXPECT_TRUE(reddish(read.pixel(c.w - 1, 0))) << std::hex << read.pixel(c.w - 1, 0);
    }
  }
}

TEST_F(JpegTest, ReplacesAFileAndWritesNothingOfABadPicture) {
  std::vector<uint8_t> bytes = picture(16, 16, false);
  std::filesystem::path path = folder_ / "photo.jpg";
  {
    std::ofstream old(path, std::ios::binary);
    old << std::string(200000, 'x');
  }
  ASSERT_TRUE(platform::writeJpegFile(path.u16string(), 16, 16, bytes.data(), 48, 85));
  EXPECT_LT(std::filesystem::file_size(path), 200000u) << "the old content is gone";
  EXPECT_EQ(readJpeg(path).width, 16u);

  EXPECT_FALSE(platform::writeJpegFile(path.u16string(), 0, 16, bytes.data(), 48, 85));
  EXPECT_FALSE(
      platform::writeJpegFile((folder_ / "none.jpg").u16string(), 16, 16, nullptr, 48, 85));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "none.jpg"));
}

TEST_F(JpegTest, AWriteThatFailsLeavesNoFile) {
  std::vector<uint8_t> bytes = picture(16, 16, false);
  std::filesystem::path path = folder_ / "photo.jpg";
  platform::sys::calls().writeFile = [](HANDLE, LPCVOID, DWORD, LPDWORD written,
                                        LPOVERLAPPED) -> BOOL {
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  };
  testing::internal::CaptureStderr();
  bool ok = platform::writeJpegFile(path.u16string(), 16, 16, bytes.data(), 48, 85);
  std::string log = testing::internal::GetCapturedStderr();
  platform::sys::calls() = platform::sys::systemCalls();
  EXPECT_FALSE(ok);
  EXPECT_FALSE(std::filesystem::exists(path));
  // The system's words for the code come between.
  std::string head = "tavrine: Capture photo " + text::utf16ToUtf8(path.u16string()) +
                     ": write failed: ";
  EXPECT_EQ(log.substr(0, head.size()), head) << log;
  EXPECT_TRUE(log.ends_with("(error 112)\n")) << log;
}

TEST_F(JpegTest, NeverWritesThroughALink) {
  std::vector<uint8_t> bytes = picture(16, 16, false);

  std::filesystem::path target = folder_ / "target.txt";
  std::filesystem::path link = folder_ / "link.jpg";
  {
    std::ofstream t(target, std::ios::binary);
    t << "keep";
  }
  // Windows makes them only with a privilege or in developer mode; Wine
  // reports success but makes none.
  DWORD unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(), unprivileged);
  DWORD attributes = GetFileAttributesW(link.wstring().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "no symbolic links here";
  EXPECT_FALSE(platform::writeJpegFile(link.u16string(), 16, 16, bytes.data(), 48, 85));
  std::ifstream t(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(t), {}), "keep");
}

}  // namespace
}  // namespace tav::test
