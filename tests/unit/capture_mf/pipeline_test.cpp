// The media session of the Media Foundation backend with a synthetic
// camera: the control thread and its event loop, the elapsed time, the
// teardown, the format the camera is asked for, photos end to end and the
// recording paths Wine can run. No preview window is given (a session
// with a renderer can hang at stop under Wine), so the previews end in a
// frame grabber; Wine cannot run a topology with a tee, which keeps the
// tee out of all but one test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/capture.h"
#include "services/capture/photo_rows.h"
#include "tests/unit/capture_mf/mf_fixture.h"
#include "text/utf.h"

namespace tav::test {
namespace {

using namespace std::chrono_literals;
using platform::PipelineRequest;

class PipelineTest : public MediaTest {
 protected:
  // The request for the first listed camera and its format `index`.
  PipelineRequest requestFor(platform::PipelineKind kind, size_t index = 0) {
    std::vector<platform::CaptureDevice> cameras = platform::listCaptureDevices(
        platform::DeviceKind::VIDEO);
    PipelineRequest r;
    r.kind = kind;
    if (cameras.empty()) return r;
    r.camera = cameras[0].source;
    if (index < cameras[0].formats.size()) r.format = cameras[0].formats[index];
    return r;
  }
  bool framesFlow(int count = 3) {
    return waitFor([&] { return cameraCounters().samples.load() >= count; });
  }
};

TEST_F(PipelineTest, ControlThreadRunsTheSessionAndReportsItsTime) {
  offeredCameras().push_back(makeSyntheticCamera(L"Cam", {{MFVideoFormat_YUY2, 320, 240}}));
  PipelineRequest r = requestFor(platform::PIPELINE_VIDEO_PREVIEW);
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(platform::startPipeline(r));
  EXPECT_TRUE(platform::pipelineHeld());
  EXPECT_FALSE(platform::startPipeline(r)) << "a second pipeline while one is held";
  ASSERT_TRUE(framesFlow());
  std::this_thread::sleep_for(300ms);
  int64_t elapsed = platform::stopPipeline();
  auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::steady_clock::now() - started)
                  .count() *
              10;
  EXPECT_FALSE(platform::pipelineHeld());
  EXPECT_EQ(sessionThreadName(), L"Media Session Control");
  // The sources started before the first frame and the sleep came after it.
  EXPECT_GE(elapsed, 300 * 10000);
  EXPECT_LE(elapsed, wall);
  EXPECT_EQ(cameraCounters().alive.load(), 0) << "the camera was released at teardown";
  EXPECT_EQ(platform::stopPipeline(), 0) << "nothing held";
}

TEST_F(PipelineTest, StartsAndStopsRepeatedlyAtAnyMoment) {
  offeredCameras().push_back(makeSyntheticCamera(L"Cam", {{MFVideoFormat_NV12, 160, 120}}));
  EXPECT_EQ(platform::stopPipeline(), 0);
  int shutDown = cameraCounters().shutDown.load();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(platform::startPipeline(requestFor(platform::PIPELINE_VIDEO_PREVIEW)));
    // Every other stop comes at once, before the session can have started.
    if (i % 2) {
      ASSERT_TRUE(framesFlow(cameraCounters().samples.load() + 2));
    }
    int64_t elapsed = platform::stopPipeline();
    EXPECT_GE(elapsed, 0);
    EXPECT_FALSE(platform::pipelineHeld());
  }
  EXPECT_EQ(cameraCounters().alive.load(), 0);
  // Each listing and each pipeline shut its camera down.
  EXPECT_GE(cameraCounters().shutDown.load() - shutDown, 12);
}

TEST_F(PipelineTest, NothingStartsWithoutTheDeviceTheKindNeeds) {
  PipelineRequest r;
  for (platform::PipelineKind kind :
       {platform::PIPELINE_PHOTO_PREVIEW, platform::PIPELINE_VIDEO_PREVIEW,
        platform::PIPELINE_RECORDING}) {
    r.kind = kind;
    EXPECT_FALSE(platform::startPipeline(r));
    EXPECT_FALSE(platform::pipelineHeld());
  }
}

// The photo step of the capture service: the grabbed frame, turned
// upright by the camera's default stride, written as a JPEG file.
struct PhotoTarget {
  std::filesystem::path path;
  int32_t defaultStride = 0;
  std::atomic<int> frames{0};
  std::atomic<uint32_t> width{0}, height{0};
  std::atomic<bool> written{false};
};
void savePhoto(void* context, const platform::RgbFrame& frame) {
  auto* t = static_cast<PhotoTarget*>(context);
  capture::PhotoRows rows = capture::photoRows(frame.width, frame.height, t->defaultStride);
  t->width = frame.width;
  t->height = frame.height;
  if (frame.size >= rows.rowLength * frame.height)
    t->written = platform::writeJpegFile(t->path.u16string(), frame.width, frame.height,
                                         frame.pixels + rows.firstRow, rows.stride, 85);
  ++t->frames;
}

TEST_F(PipelineTest, PhotoOfTheChosenFormatIsUprightWhateverTheStride) {
  struct Case {
    SyntheticType type;
  };
  const Case cases[] = {
      {{MFVideoFormat_RGB24, 641, 48, 30, 1, 1924}}, {{MFVideoFormat_RGB24, 641, 48, 30, 1, -1924}},
      {{MFVideoFormat_RGB32, 64, 48, 30, 1, -256}},  {{MFVideoFormat_YUY2, 320, 240, 30, 1, 640}},
      {{MFVideoFormat_NV12, 160, 120, 30, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.type.width << "x" << c.type.height << " stride " << c.type.stride);
    offeredCameras().clear();
    // The case's type is listed last, after two others the request does
    // not choose.
    offeredCameras().push_back(makeSyntheticCamera(
        L"Cam", {{MFVideoFormat_NV12, 32, 24}, {MFVideoFormat_RGB24, 16, 8}, c.type}));
    PipelineRequest r = requestFor(platform::PIPELINE_PHOTO_PREVIEW, 2);
    PhotoTarget target;
    target.path = folder_ / "photo.jpg";
    target.defaultStride = r.format.defaultStride;
    r.photoStep = savePhoto;
    r.photoContext = &target;
    platform::requestPhoto();
    EXPECT_TRUE(platform::photoRequested()) << "a request waits for the next photo preview";
    ASSERT_TRUE(platform::startPipeline(r));
    EXPECT_TRUE(waitFor([&] { return target.frames.load() > 0; }));
    EXPECT_TRUE(waitFor([] { return !platform::photoRequested(); }));
    platform::stopPipeline();
    EXPECT_EQ(target.frames.load(), 1) << "one frame per request";
    EXPECT_EQ(target.width.load(), c.type.width);
    EXPECT_EQ(target.height.load(), c.type.height);
    ASSERT_TRUE(target.written.load());
    ReadPicture photo = readJpeg(target.path);
    ASSERT_EQ(photo.width, c.type.width);
    ASSERT_EQ(photo.height, c.type.height);
    // Top half bright, bottom half dark, as the camera showed it.
    EXPECT_GT(photo.level(photo.width / 2, 1), 150);
    EXPECT_LT(photo.level(photo.width / 2, photo.height - 2), 90);
  }
}

TEST_F(PipelineTest, FormatListedAtAnotherIndexIsFoundByItsDescription) {
  offeredCameras().push_back(
      makeSyntheticCamera(L"Cam", {{MFVideoFormat_NV12, 32, 24}, {MFVideoFormat_RGB24, 48, 16}}));
  struct Case {
    const char* platformFormat;
    uint32_t width;
  };
  // A stale index finds the type by its description; a format the camera
  // does not have gives type 0.
  for (Case c : {Case{"0", 48}, Case{"9", 48}, Case{"", 48}}) {
    SCOPED_TRACE(c.platformFormat);
    PipelineRequest r = requestFor(platform::PIPELINE_PHOTO_PREVIEW, 1);
    r.format.platformFormat = c.platformFormat;
    PhotoTarget target;
    target.path = folder_ / "photo.jpg";
    r.photoStep = savePhoto;
    r.photoContext = &target;
    platform::requestPhoto();
    ASSERT_TRUE(platform::startPipeline(r));
    EXPECT_TRUE(waitFor([&] { return target.frames.load() > 0; }));
    platform::stopPipeline();
    EXPECT_EQ(target.width.load(), c.width);
  }
  PipelineRequest r = requestFor(platform::PIPELINE_PHOTO_PREVIEW, 1);
  r.format.width = 999;
  PhotoTarget target;
  r.photoStep = savePhoto;
  r.photoContext = &target;
  target.path = folder_ / "photo.jpg";
  platform::requestPhoto();
  ASSERT_TRUE(platform::startPipeline(r));
  EXPECT_TRUE(waitFor([&] { return target.frames.load() > 0; }));
  platform::stopPipeline();
  EXPECT_EQ(target.width.load(), 32u);
}

TEST_F(PipelineTest, PhotoPreviewWithoutRequestWritesNothing) {
  offeredCameras().push_back(makeSyntheticCamera(L"Cam", {{MFVideoFormat_RGB24, 64, 48}}));
  PipelineRequest r = requestFor(platform::PIPELINE_PHOTO_PREVIEW);
  PhotoTarget target;
  target.path = folder_ / "photo.jpg";
  r.photoStep = savePhoto;
  r.photoContext = &target;
  ASSERT_TRUE(platform::startPipeline(r));
  ASSERT_TRUE(framesFlow(5));
  platform::stopPipeline();
  EXPECT_EQ(target.frames.load(), 0);
  EXPECT_FALSE(std::filesystem::exists(target.path));
}

TEST_F(PipelineTest, PhotoRequestWaitsThroughAVideoPreviewForThePhotoPreview) {
  offeredCameras().push_back(makeSyntheticCamera(L"Cam", {{MFVideoFormat_RGB24, 64, 48}}));
  platform::requestPhoto();
  ASSERT_TRUE(platform::startPipeline(requestFor(platform::PIPELINE_VIDEO_PREVIEW)));
  ASSERT_TRUE(framesFlow(5));
  platform::stopPipeline();
  EXPECT_TRUE(platform::photoRequested());

  PipelineRequest r = requestFor(platform::PIPELINE_PHOTO_PREVIEW);
  PhotoTarget target;
  target.path = folder_ / "photo.jpg";
  r.photoStep = savePhoto;
  r.photoContext = &target;
  ASSERT_TRUE(platform::startPipeline(r));
  EXPECT_TRUE(waitFor([&] { return target.frames.load() > 0; }));
  platform::stopPipeline();
  EXPECT_TRUE(std::filesystem::exists(target.path));
  EXPECT_FALSE(platform::photoRequested());
}

// Wine lists no encoders: the recording only previews and writes nothing.
TEST_F(PipelineTest, RecordingWithoutEncoderPreviewsAndLeavesNoFile) {
  offeredCameras().push_back(makeSyntheticCamera(L"Cam", {{MFVideoFormat_YUY2, 160, 120}}));
  platform::media::calls().enumTransforms = [](GUID, UINT32, const MFT_REGISTER_TYPE_INFO*,
                                               const MFT_REGISTER_TYPE_INFO*, IMFActivate*** out,
                                               UINT32* count) -> HRESULT {
    *out = nullptr;
    *count = 0;
    return S_OK;
  };
  PipelineRequest r = requestFor(platform::PIPELINE_RECORDING);
  r.outputPath = (folder_ / "movie.mp4").u16string();
  testing::internal::CaptureStderr();
  bool started = platform::startPipeline(r);
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(started);
  ASSERT_TRUE(framesFlow());
  std::this_thread::sleep_for(100ms);
  EXPECT_GE(platform::stopPipeline(), 100 * 10000);
  EXPECT_FALSE(platform::recordingFileMade());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "movie.mp4"));
  EXPECT_EQ(cameraCounters().alive.load(), 0);
  EXPECT_EQ(log, "tavrine: Capture recording " + text::utf16ToUtf8(r.outputPath) +
                     ": no H.264 encoder transform can be made\n");
}

// A transform that is no H.264 encoder stands in for one, so the build
// goes on to the MP4 sink, which Wine cannot make: nothing is connected,
// the session fails by itself and no file stays.
TEST_F(PipelineTest, RecordingWhoseSinkFailsEndsByItselfAndLeavesNoFile) {
  offeredCameras().push_back(makeSyntheticCamera(L"Cam", {{MFVideoFormat_YUY2, 160, 120}}));
  platform::media::calls().enumTransforms = [](GUID, UINT32 flags, const MFT_REGISTER_TYPE_INFO*,
                                               const MFT_REGISTER_TYPE_INFO*, IMFActivate*** out,
                                               UINT32* count) -> HRESULT {
    MFT_REGISTER_TYPE_INFO nv12{MFMediaType_Video, MFVideoFormat_NV12};
    return MFTEnumEx(MFT_CATEGORY_VIDEO_PROCESSOR, flags & ~MFT_ENUM_FLAG_HARDWARE, nullptr, &nv12,
                     out, count);
  };
  PipelineRequest r = requestFor(platform::PIPELINE_RECORDING);
  r.videoEncoder = "not listed";
  r.outputPath = (folder_ / "movie.mp4").u16string();
  ASSERT_TRUE(platform::startPipeline(r));
  EXPECT_TRUE(platform::pipelineHeld());
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(platform::stopPipeline(), 0) << "the sources never started";
  EXPECT_FALSE(platform::pipelineHeld());
  EXPECT_FALSE(platform::recordingFileMade());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "movie.mp4"));
  EXPECT_EQ(cameraCounters().alive.load(), 0);
}

}  // namespace
}  // namespace tav::test
