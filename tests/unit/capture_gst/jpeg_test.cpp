// Photos written as JPEG files: row order, replacing and links.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "capture_env.h"
#include "platform/syscalls.h"

namespace {

using namespace tav::platform;
using capture_test::TempFolder;

// A 5 × 4 picture, padded rows of 16 bytes: red on top, blue below.
std::vector<uint8_t> twoBands() {
  std::vector<uint8_t> rgb(16 * 4, 0);
  // A row is 5 * 3 = 15 bytes of pixels plus one of padding. Pixel (2, 3) starts at 3 * 16 + 2 * 3
  // = 54, so its blue byte is 56.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) rgb[y * 16 + x * 3 + (y < 2 ? 0 : 2)] = 255;
  return rgb;
}

TEST(CaptureJpeg, RowsFollowTheStrideEitherWay) {
  TempFolder folder;
  std::vector<uint8_t> rgb = twoBands();
  ASSERT_TRUE(writeJpegFile(folder.file("down.jpg"), 5, 4, rgb.data(), 16, 85));
  // Starts at the last row, byte 48, and steps back through 32 and 16 to 0, so the blue rows come
  // out on top.
  ASSERT_TRUE(writeJpegFile(folder.file("up.jpg"), 5, 4, rgb.data() + 3 * 16, -16, 85));
  capture_test::Picture down = capture_test::readJpeg(folder.path / "down.jpg");
  capture_test::Picture up = capture_test::readJpeg(folder.path / "up.jpg");
  // Stops here on a failed decode, since at() would index an empty rgb.
  ASSERT_TRUE(down.ok && up.ok);
  EXPECT_EQ(down.width, 5u);
  EXPECT_EQ(down.height, 4u);
  // JPEG is lossy, so the channels are held to a threshold and not to exactly 255.
  EXPECT_GT(down.at(2, 0)[0], 200);  // red on top
  EXPECT_GT(down.at(2, 3)[2], 200);
  EXPECT_GT(up.at(2, 0)[2], 200);  // blue on top
  EXPECT_GT(up.at(2, 3)[0], 200);
}

TEST(CaptureJpeg, ReplacesAFileButNeverFollowsALink) {
  TempFolder folder;
  std::vector<uint8_t> rgb = twoBands();
  std::filesystem::path photo = folder.path / "photo.jpg", target = folder.path / "target";
  // The temporary stream closes at the end of the statement, so the old bytes are on disk before
  // the photo is written.
  std::ofstream(photo) << "old";
  ASSERT_TRUE(writeJpegFile(folder.file("photo.jpg"), 5, 4, rgb.data(), 16, 85));
  EXPECT_TRUE(capture_test::readJpeg(photo).ok);

  std::ofstream(target) << "keep";
  std::filesystem::create_symlink(target, folder.path / "link.jpg");
  EXPECT_FALSE(writeJpegFile(folder.file("link.jpg"), 5, 4, rgb.data(), 16, 85));
  // Still the 4 bytes of "keep": nothing was written through the link.
  EXPECT_EQ(std::filesystem::file_size(target), 4u);
  EXPECT_FALSE(writeJpegFile(folder.file("photo.jpg"), 0, 4, rgb.data(), 16, 85));
}

#ifdef TAVRINE_FAULT_INJECTION
ssize_t failingWrite(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

TEST(CaptureJpeg, AFailedWriteLeavesNoFile) {
  TempFolder folder;
  std::vector<uint8_t> rgb = twoBands();
  sys::calls().write = failingWrite;
  testing::internal::CaptureStderr();
  bool written = writeJpegFile(folder.file("photo.jpg"), 5, 4, rgb.data(), 16, 85);
  std::string log = testing::internal::GetCapturedStderr();
  // The call table outlives this test, so it is restored before the checks; otherwise later writes
  // through it would fail too.
  sys::calls() = sys::systemCalls();
  EXPECT_FALSE(written);
  EXPECT_FALSE(std::filesystem::exists(folder.path / "photo.jpg"));
  EXPECT_EQ(log, "tavrine: Capture photo " + (folder.path / "photo.jpg").string() +
                     ": write failed: No space left on device (errno 28)\n");
}
#endif

}  // namespace
