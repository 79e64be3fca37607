// The three pipeline kinds run with the test plugin's live cameras and
// microphone: photos through the frame grabber, preview frames, recordings
// checked with ffprobe, and the control thread's stop and join.
#include <dirent.h>
#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "capture_env.h"

namespace {

using namespace tav::platform;
using namespace std::chrono_literals;
using capture_test::TempFolder;
using capture_test::useDevices;

const char* const CAMERA_AND_MIC =
    "camera: USB Cam = video/x-raw,format=YUY2,width=320,height=240,framerate=30/1\n"
    "camera: Jpeg Cam = image/jpeg,width=320,height=240,framerate=30/1\n"
    "microphone: Desk Mic";

// Polls every 10 ms and gives false once the limit has passed. The condition is tested before the
// clock, so one that already holds succeeds without a sleep.
template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds limit = 10s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Looks through the names of the process's threads in /proc. A thread that ends during the scan
// leaves an empty name, which does not match.
bool controlThreadRuns() {
  DIR* tasks = opendir("/proc/self/task");
  bool found = false;
  while (dirent* e = tasks ? readdir(tasks) : nullptr) {
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    found = found || name == "Media Session C";  // the kernel keeps 15 characters
  }
  if (tasks) closedir(tasks);
  return found;
}

// Lists the devices when it is constructed, so useDevices() has to be called first. After a change
// of description a new object is needed.
struct Devices {
  std::vector<CaptureDevice> cameras, microphones;
  Devices() {
    cameras = listCaptureDevices(DeviceKind::VIDEO);
    microphones = listCaptureDevices(DeviceKind::AUDIO);
  }
};

// Takes the camera's first format; at(0) throws if the camera has none.
PipelineRequest requestFor(PipelineKind kind, const CaptureDevice& camera) {
  PipelineRequest r;
  r.kind = kind;
  r.camera = camera.source;
  r.format = camera.formats.at(0);
  return r;
}

// Counts preview notifications. The count is atomic, as the test polls it while the pipeline runs.
struct FrameCounter {
  std::atomic<int> frames{0};
  static void notify(void* context) { static_cast<FrameCounter*>(context)->frames++; }
};

// A photo step that writes the frame as the capture service does.
struct PhotoTaker {
  std::u16string path;
  // Atomic because the test reads it while the pipeline is running.
  std::atomic<int> taken{0};
  uint32_t width = 0, height = 0, stride = 0;
  static void take(void* context, const RgbFrame& frame) {
    auto* self = static_cast<PhotoTaker*>(context);
    self->width = frame.width;
    self->height = frame.height;
    self->stride = frame.stride;
    writeJpegFile(self->path, frame.width, frame.height, frame.pixels, frame.stride, 85);
    // Counted last, so whoever sees the new count also finds the sizes set and the write of the
    // file finished.
    self->taken++;
  }
};

TEST(CapturePipeline, PhotoPreviewHandsOneRgbFramePerRequest) {
  useDevices(CAMERA_AND_MIC);
  Devices devices;
  ASSERT_EQ(devices.cameras.size(), 2u);
  for (const CaptureDevice& camera : devices.cameras) {  // raw, then decoded JPEG
    SCOPED_TRACE(std::string(camera.name.begin(), camera.name.end()));
    TempFolder folder;
    PhotoTaker taker;
    taker.path = folder.file("photo.jpg");
    FrameCounter counter;
    PipelineRequest r = requestFor(PIPELINE_PHOTO_PREVIEW, camera);
    r.photoStep = PhotoTaker::take;
    r.photoContext = &taker;
    r.preview = PreviewSink::FRAMES;
    r.previewNotify = FrameCounter::notify;
    r.previewContext = &counter;
    ASSERT_TRUE(startPipeline(r));
    EXPECT_TRUE(waitFor(controlThreadRuns));
    // Frames flow through the tee; none is asked for.
    EXPECT_TRUE(waitFor([&] { return counter.frames >= 5; }));
    EXPECT_EQ(taker.taken, 0);
    // The grabber takes frames one after the other and clears the request
    // after its step: every frame before the one taken was seen and made
    // no photo.
    requestPhoto();
    EXPECT_TRUE(waitFor([] { return !photoRequested(); }));
    EXPECT_EQ(taker.taken, 1);
    // Nor did those between the two photos.
    requestPhoto();
    EXPECT_TRUE(waitFor([] { return !photoRequested(); }));
    EXPECT_GT(stopPipeline(), 0);
    EXPECT_EQ(taker.taken, 2);
    EXPECT_EQ(taker.width, 320u);
    EXPECT_EQ(taker.height, 240u);
    EXPECT_EQ(taker.stride, 960u);

    capture_test::Picture pic = capture_test::readJpeg(folder.path / "photo.jpg");
    ASSERT_TRUE(pic.ok);
    EXPECT_EQ(pic.width, 320u);
    EXPECT_EQ(pic.height, 240u);
    // The test picture's colour bars: white at the left, blue at the right
    // of the top rows, so the frame is upright and in R, G, B order.
    const unsigned char* left = pic.at(10, 10);
    const unsigned char* right = pic.at(310, 10);
    EXPECT_GT(left[0], 180);
    EXPECT_GT(left[1], 180);
    EXPECT_GT(left[2], 180);
    EXPECT_LT(right[0], 60);
    EXPECT_LT(right[1], 60);
    EXPECT_GT(right[2], 150);
  }
}

TEST(CapturePipeline, PhotoRequestWaitsForAPhotoPreviewAndEndsWithIt) {
  useDevices(CAMERA_AND_MIC);
  Devices devices;
  requestPhoto();
  // A video preview has no grabber: the request stays while its frames
  // pass.
  FrameCounter counter;
  PipelineRequest video = requestFor(PIPELINE_VIDEO_PREVIEW, devices.cameras.at(0));
  video.preview = PreviewSink::FRAMES;
  video.previewNotify = FrameCounter::notify;
  video.previewContext = &counter;
  ASSERT_TRUE(startPipeline(video));
  EXPECT_TRUE(waitFor([&] { return counter.frames >= 5; }));
  stopPipeline();
  EXPECT_TRUE(photoRequested());
  // A photo preview without a step still takes the frame and clears it.
  ASSERT_TRUE(startPipeline(requestFor(PIPELINE_PHOTO_PREVIEW, devices.cameras.at(0))));
  EXPECT_TRUE(waitFor([] { return !photoRequested(); }));
  stopPipeline();
  // The end of a photo preview drops a request it did not serve.
  useDevices(
      "camera: Dead Cam = video/x-raw,format=YUY2,width=320,height=240,framerate=30/1\n"
      "buffers: 0");
  Devices dead;
  ASSERT_TRUE(startPipeline(requestFor(PIPELINE_PHOTO_PREVIEW, dead.cameras.at(0))));
  requestPhoto();
  // Its source ends at once, without a frame: the stop, before or after
  // that end, is what drops the request.
  stopPipeline();
  EXPECT_FALSE(photoRequested());
}

TEST(CapturePipeline, PreviewKeepsTheLatestFrameAsRgbWords) {
  useDevices(CAMERA_AND_MIC);
  Devices devices;
  FrameCounter counter;
  PipelineRequest r = requestFor(PIPELINE_VIDEO_PREVIEW, devices.cameras.at(0));
  r.preview = PreviewSink::FRAMES;
  r.previewNotify = FrameCounter::notify;
  r.previewContext = &counter;
  ASSERT_TRUE(startPipeline(r));
  EXPECT_FALSE(startPipeline(r));  // one pipeline at a time
  ASSERT_TRUE(waitFor([&] { return counter.frames >= 3; }));
  {
    PreviewFramePtr frame = latestPreviewFrame();
    ASSERT_TRUE(frame);
    PreviewPixels p = previewPixels(*frame);
    EXPECT_EQ(p.width, 320u);
    EXPECT_EQ(p.height, 240u);
    ASSERT_GE(p.stride, 1280);
    auto word = [&](int x, int y) {
      return *reinterpret_cast<const uint32_t*>(p.data + y * p.stride + x * 4);
    };
    uint32_t white = word(10, 10), blue = word(310, 10);
    EXPECT_GT(static_cast<int>((white >> 16) & 0xff), 180);
    EXPECT_GT(static_cast<int>((white >> 8) & 0xff), 180);
    EXPECT_LT(static_cast<int>((blue >> 16) & 0xff), 60);  // red
    EXPECT_GT(static_cast<int>(blue & 0xff), 150);         // blue
  }
  stopPipeline();
  EXPECT_FALSE(latestPreviewFrame());
  EXPECT_FALSE(pipelineHeld());
}

// Returns what the command prints on standard output, or an empty string if it cannot be started.
// The pointer's deleter is pclose, which also waits for the command to end.
std::string run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
  return out;
}

// Error output is joined to the result, so a complaint from ffprobe shows up in the checks and in
// the failure message. The single quotes carry a path with spaces, but not one with a single quote
// in it.
std::string probe(const std::filesystem::path& file) {
  return run(
      "ffprobe -v error -show_entries stream=codec_name,profile,level,sample_rate,channels"
      " -of compact=nokey=0 '" +
      file.string() + "' 2>&1");
}

// The top-level box types of an MP4 file.
std::vector<std::string> topBoxes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    auto b = [&](size_t i) {
      return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    // A box starts with its size, 4 bytes big-endian, and then 4 bytes of type. The size includes
    // these 8 bytes, so 00 00 00 20 in hex puts the next box 32 bytes further on.
    uint32_t size = b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
    out.push_back(bytes.substr(at + 4, 4));
    // A size below 8 cannot be stepped over: 0 would loop for ever. The type is already in the
    // list by then.
    if (size < 8) break;
    at += size;
  }
  return out;
}

bool has(const std::vector<std::string>& v, const char* s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

const char* const VIDEO = "codec_name=h264|profile=Main|level=41";
const char* const AUDIO = "codec_name=aac|profile=LC|sample_rate=48000|channels=2";

TEST(CapturePipeline, RecordingWritesH264MainAndAacIntoOneCompleteMp4) {
  useDevices(CAMERA_AND_MIC);
  Devices devices;
  ASSERT_EQ(devices.microphones.size(), 1u);
  std::vector<EncoderInfo> h264 = listEncoders(EncoderKind::H264);
  std::vector<EncoderInfo> aac = listEncoders(EncoderKind::AAC);
  auto x264 = std::find_if(h264.begin(), h264.end(), [](auto& e) { return e.id == "x264enc"; });
  ASSERT_NE(x264, h264.end());
  struct Case {
    bool camera, microphone;
  };
  for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(std::to_string(c.camera) + std::to_string(c.microphone));
    TempFolder folder;
    PipelineRequest r;
    r.kind = PIPELINE_RECORDING;
    if (c.camera) {
      r.camera = devices.cameras[0].source;
      r.format = devices.cameras[0].formats[0];
    }
    if (c.microphone) r.microphone = devices.microphones[0].source;
    r.videoEncoder = x264->id;
    r.audioEncoder = aac.at(0).id;
    r.outputPath = folder.file("movie.mp4");
    auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(startPipeline(r));
    std::this_thread::sleep_for(1200ms);
    int64_t elapsed = stopPipeline();
    auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - begin)
                    .count() *
                10;
    EXPECT_TRUE(recordingFileMade());
    EXPECT_GT(elapsed, 1000000);  // at least 0.1 s of the 1.2 s
    EXPECT_LE(elapsed, wall);

    std::filesystem::path file = folder.path / "movie.mp4";
    std::vector<std::string> boxes = topBoxes(file);
    EXPECT_TRUE(has(boxes, "moov")) << testing::PrintToString(boxes);
    EXPECT_TRUE(has(boxes, "mdat"));
    std::string streams = probe(file);
    EXPECT_EQ(streams.find(VIDEO) != std::string::npos, c.camera) << streams;
    EXPECT_EQ(streams.find(AUDIO) != std::string::npos, c.microphone) << streams;
    EXPECT_EQ(streams.find("stream|"), 0u) << streams;
  }
}

// An element of the registry that the test hides: until the end of the
// scope, no factory of that name can be found or made.
class HiddenElement {
 public:
  explicit HiddenElement(const char* name)
      : feature_(gst_registry_lookup_feature(gst_registry_get(), name)) {
    if (feature_) gst_registry_remove_feature(gst_registry_get(), feature_);
  }
  ~HiddenElement() {
    if (!feature_) return;
    gst_registry_add_feature(gst_registry_get(), feature_);
    gst_object_unref(feature_);
  }
  HiddenElement(const HiddenElement&) = delete;
  HiddenElement& operator=(const HiddenElement&) = delete;
  bool hidden() const { return feature_ != nullptr; }

 private:
  GstPluginFeature* feature_;
};

TEST(CapturePipeline, RecordingWithoutAnEncoderPreviewsWritesNoFileAndSaysWhy) {
  useDevices(CAMERA_AND_MIC);
  Devices devices;
  struct Case {
    const char* video;
    const char* audio;
    const char* log;
  };
  for (Case c :
       {Case{"", "voaacenc", "no H.264 encoder element"},
        Case{"no-such-encoder", "voaacenc", "H.264 encoder element no-such-encoder missing"},
        Case{"x264enc", "no-such-encoder", "AAC encoder element no-such-encoder missing"}}) {
    SCOPED_TRACE(std::string(c.video) + "/" + c.audio);
    TempFolder folder;
    FrameCounter counter;
    PipelineRequest r = requestFor(PIPELINE_RECORDING, devices.cameras.at(0));
    r.microphone = devices.microphones.at(0).source;
    r.videoEncoder = c.video;
    r.audioEncoder = c.audio;
    r.outputPath = folder.file("movie.mp4");
    r.preview = PreviewSink::FRAMES;
    r.previewNotify = FrameCounter::notify;
    r.previewContext = &counter;
    testing::internal::CaptureStderr();
    bool started = startPipeline(r);
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);
    EXPECT_TRUE(waitFor([&] { return counter.frames > 0; }));
    stopPipeline();
    EXPECT_FALSE(recordingFileMade());
    EXPECT_FALSE(std::filesystem::exists(folder.path / "movie.mp4"));
    EXPECT_EQ(log, "tavrine: Capture recording " + (folder.path / "movie.mp4").string() + ": " +
                       c.log + "\n");
  }
}

// What a machine without the plugins of the encoders or of the MP4 writer
// offers: the encoders are not listed, and a recording without its writer
// does not start. Both are logged by the missing element's name.
TEST(CapturePipeline, ElementsMissingFromTheRegistryAreNamedInTheLog) {
  useDevices(CAMERA_AND_MIC);
  Devices devices;
  {
    std::vector<std::unique_ptr<HiddenElement>> hidden;
    for (const EncoderInfo& e : listEncoders(EncoderKind::H264))
      hidden.push_back(std::make_unique<HiddenElement>(e.id.c_str()));
    ASSERT_FALSE(hidden.empty());
    EXPECT_TRUE(listEncoders(EncoderKind::H264).empty());
  }
  EXPECT_FALSE(listEncoders(EncoderKind::H264).empty());  // back again

  HiddenElement muxer("mp4mux");
  ASSERT_TRUE(muxer.hidden());
  TempFolder folder;
  PipelineRequest r = requestFor(PIPELINE_RECORDING, devices.cameras.at(0));
  r.videoEncoder = "x264enc";
  r.outputPath = folder.file("movie.mp4");
  testing::internal::CaptureStderr();
  bool started = startPipeline(r);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(started);
  stopPipeline();
  EXPECT_FALSE(recordingFileMade());
  EXPECT_FALSE(std::filesystem::exists(folder.path / "movie.mp4"));
  EXPECT_EQ(log, "tavrine: Capture pipeline " + (folder.path / "movie.mp4").string() +
                     ": element mp4mux missing\n");
}

TEST(CapturePipeline, StopEndsAndJoinsTheControlThreadInEveryState) {
  useDevices(CAMERA_AND_MIC);
  Devices devices;
  EXPECT_EQ(stopPipeline(), 0);  // nothing held
  EXPECT_FALSE(controlThreadRuns());

  // Stopped at once, before the sources can have started, in each kind.
  TempFolder folder;
  for (PipelineKind kind : {PIPELINE_PHOTO_PREVIEW, PIPELINE_VIDEO_PREVIEW, PIPELINE_RECORDING}) {
    PipelineRequest r = requestFor(kind, devices.cameras.at(0));
    r.microphone = devices.microphones.at(0).source;
    r.videoEncoder = "x264enc";
    r.audioEncoder = "voaacenc";
    r.outputPath = folder.file("early.mp4");
    ASSERT_TRUE(startPipeline(r));
    EXPECT_TRUE(pipelineHeld());
    stopPipeline();
    EXPECT_FALSE(pipelineHeld());
    EXPECT_FALSE(controlThreadRuns());
    EXPECT_FALSE(recordingFileMade());  // no media: no file
  }

  // No camera for a preview: nothing starts.
  PipelineRequest none;
  none.kind = PIPELINE_PHOTO_PREVIEW;
  EXPECT_FALSE(startPipeline(none));
  EXPECT_EQ(stopPipeline(), 0);
}

TEST(CapturePipeline, ElapsedTimeEndsWhenTheSourcesEndByThemselves) {
  // 15 frames at 30 per second: the camera ends after half a second.
  useDevices(
      "camera: Short Cam = video/x-raw,format=I420,width=160,height=120,framerate=30/1\n"
      "buffers: 15");
  Devices devices;
  TempFolder folder;
  PipelineRequest r = requestFor(PIPELINE_RECORDING, devices.cameras.at(0));
  r.videoEncoder = "x264enc";
  r.outputPath = folder.file("short.mp4");
  auto begin = std::chrono::steady_clock::now();
  ASSERT_TRUE(startPipeline(r));
  // Ended by itself (its thread has run), held until the stop.
  EXPECT_TRUE(waitFor(controlThreadRuns));
  EXPECT_TRUE(waitFor([] { return !controlThreadRuns(); }));
  auto ended = std::chrono::steady_clock::now();
  EXPECT_TRUE(pipelineHeld());
  // The stop comes well after the end: the time is the end's, which was
  // before the end was seen.
  waitFor([&] { return std::chrono::steady_clock::now() > ended + 500ms; });
  int64_t elapsed = stopPipeline();
  EXPECT_GT(elapsed, 3000000);
  EXPECT_LE(elapsed,
            std::chrono::duration_cast<std::chrono::microseconds>(ended - begin).count() * 10);
  EXPECT_LT(elapsed, 9000000);
  EXPECT_TRUE(has(topBoxes(folder.path / "short.mp4"), "moov"));
}

}  // namespace
