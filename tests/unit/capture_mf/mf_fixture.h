// What the Media Foundation backend's tests share: the framework's calls
// pointed at the tests' synthetic cameras, COM for the test's thread, a
// folder of the test's own, a watchdog that ends a test hanging in the
// framework, and reading a JPEG file back with GDI+.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture.h"
#include "platform/win32/capture_calls.h"
#include "tests/unit/capture_mf/synthetic_camera.h"

namespace tav::test {

// Ends the process when a test runs longer than its limit: a session the
// framework never closes would otherwise hold the run until CTest's own
// limit.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex lock_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

// The cameras the device listing offers, in order; no microphones.
std::vector<ComPtr<IMFActivate>>& offeredCameras();
// The name the thread that created the last media session had.
std::wstring sessionThreadName();

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh folder under the temporary folder, removed after the test.
  std::filesystem::path folder_;

 private:
  Watchdog watchdog_{std::chrono::seconds(45)};
  HRESULT com_ = E_FAIL;
};

// Waits until `ready` holds or the time is up; the last result.
template <typename F>
bool waitFor(F ready, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return ready();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A JPEG file read back: its size and each pixel's brightness (average
// of red, green and blue), or an empty picture when it cannot be read.
struct ReadPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> argb;  // row by row, top first
  uint8_t level(uint32_t x, uint32_t y) const;
  uint32_t pixel(uint32_t x, uint32_t y) const { return argb[y * width + x]; }
};
ReadPicture readJpeg(const std::filesystem::path& path);

}  // namespace tav::test
