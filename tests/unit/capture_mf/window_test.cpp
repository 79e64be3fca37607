// The renderer's branch of the backend, on a display of its own: Wine's
// video renderer needs one to be made at all. With a window the photo
// preview has a tee, which Wine cannot run, so what is asserted is that
// the failure is handled: the session ends by itself and the stop still
// ends it. Nothing here depends on the renderer drawing or stopping,
// which can hang under Wine.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/capture.h"
#include "tests/unit/capture_mf/mf_fixture.h"

namespace tav::test {
namespace {

using namespace std::chrono_literals;

class WindowPipelineTest : public MediaTest {};

// With a window the photo preview has a tee, which Wine cannot run: the
// session fails by itself and the stop still ends it.
TEST_F(WindowPipelineTest, PhotoPreviewWithAWindowThatCannotRunStillStops) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  offeredCameras().push_back(makeSyntheticCamera(L"Cam", {{MFVideoFormat_RGB24, 64, 48}}));
  std::vector<platform::CaptureDevice> cameras = platform::listCaptureDevices(
      platform::DeviceKind::VIDEO);
  ASSERT_EQ(cameras.size(), 1u);
  platform::PipelineRequest r;
  r.kind = platform::PIPELINE_PHOTO_PREVIEW;
  r.camera = cameras[0].source;
  r.format = cameras[0].formats[0];
  r.previewWindow = window;
  ASSERT_TRUE(platform::startPipeline(r));
  std::this_thread::sleep_for(200ms);
  platform::resizePreview(32, 24);
  EXPECT_GE(platform::stopPipeline(), 0);
  EXPECT_FALSE(platform::pipelineHeld());
  EXPECT_EQ(platform::latestPreviewFrame(), nullptr) << "the renderer draws the preview itself";
  DestroyWindow(window);
}

}  // namespace
}  // namespace tav::test
