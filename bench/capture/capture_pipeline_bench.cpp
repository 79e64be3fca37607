// The capture pipelines with the test device plugin's camera (1280 × 720
// YUY2 at 30 fps, in real time) and microphone:
//
// 1. Photo preview: CPU time per second of the project's pipeline against
//    a bare gst-launch-1.0 of the same test source into the same preview
//    sink (conversion to 32-bit RGB, an app sink keeping one frame),
//    rounds side by side.
// 2. Photo latency: from requestPhoto() to the closed JPEG file, and the
//    JPEG writing alone, against two frame periods plus that writing.
// 3. A recording with sound: frames the file lacks against the elapsed
//    time (counted by ffprobe) and CPU seconds per recorded second.
//
//     capture_pipeline_bench [seconds per preview round] [rounds] [recording seconds]
//
// Defaults 5, 3 and 10. Nothing shows the preview; a window's drawing is
// not part of the figures.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture.h"

namespace {

using namespace tav::platform;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int WIDTH = 1280, HEIGHT = 720, RATE = 30;
constexpr const char* CAPS = "video/x-raw,format=YUY2,width=1280,height=720,framerate=30/1";

// User and system time of a process, all its threads, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream in(pid == 0 ? std::string("/proc/self/stat")
                            : "/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; fields >> f; ++i) {  // field 3 is the state
    if (i == 14) utime = std::stoull(f);
    if (i == 15) {
      stime = std::stoull(f);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU seconds per second over `window`, measured after a second of warm-up.
template <typename Cpu>
double cpuRate(Cpu cpu, double window) {
  std::this_thread::sleep_for(std::chrono::seconds(1));
  double c0 = cpu();
  Clock::time_point t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(window));
  return (cpu() - c0) / seconds(Clock::now() - t0);
}

CaptureDevice camera() {
  std::vector<CaptureDevice> cameras = listCaptureDevices(DeviceKind::VIDEO);
  if (cameras.empty() || cameras[0].formats.empty()) {
    std::fprintf(stderr, "the test camera is missing (GST_PLUGIN_PATH?)\n");
    std::exit(1);
  }
  return cameras[0];
}

// ---- 1. Photo preview --------------------------------------------------

void noPhoto(void*, const RgbFrame&) {}

double projectPreview(const CaptureDevice& cam, double window) {
  PipelineRequest r;
  r.kind = PIPELINE_PHOTO_PREVIEW;
  r.camera = cam.source;
  r.format = cam.formats[0];
  r.preview = PreviewSink::FRAMES;
  r.photoStep = noPhoto;
  if (!startPipeline(r)) {
    std::fprintf(stderr, "the photo preview did not start\n");
    std::exit(1);
  }
  double rate = cpuRate([] { return cpuSeconds(0); }, window);
  stopPipeline();
  return rate;
}

double barePreview(double window) {
  std::string caps = CAPS;
  pid_t pid = fork();
  if (pid == 0) {
    execlp("gst-launch-1.0", "gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "!",
           "capsfilter", ("caps=" + caps).c_str(), "!", "queue", "!", "videoconvert", "!",
           "video/x-raw,format=BGRx", "!", "appsink", "max-buffers=1", "drop=true",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  double rate = cpuRate([pid] { return cpuSeconds(pid); }, window);
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  return rate;
}

// ---- 2. Photo latency ----------------------------------------------------

struct PhotoTimes {
  std::string path;
  std::atomic<bool> done{false};
  Clock::time_point written;
  double writing = 0;
};

void timedPhoto(void* context, const RgbFrame& frame) {
  auto* t = static_cast<PhotoTimes*>(context);
  Clock::time_point start = Clock::now();
  std::u16string path(t->path.begin(), t->path.end());
  writeJpegFile(path, frame.width, frame.height, frame.pixels, frame.stride, 85);
  t->written = Clock::now();
  t->writing = seconds(t->written - start);
  t->done.store(true, std::memory_order_release);
}

// ---- 3. Recording --------------------------------------------------------

// The video frames' presentation times in the file, in order (ffprobe).
std::vector<double> frameTimes(const fs::path& file) {
  std::string command =
      "ffprobe -v error -select_streams v:0 -show_entries packet=pts_time "
      "-of csv=p=0 '" +
      file.string() + "'";
  std::vector<double> times;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return times;
  double t;
  while (std::fscanf(p, "%lf", &t) == 1) times.push_back(t);
  pclose(p);
  std::sort(times.begin(), times.end());
  return times;
}

// Frames missing between the ones in the file: each gap longer than one
// frame period by half a period or more lacks the frames that fit in it.
long missingFrames(const std::vector<double>& times, double period) {
  long missing = 0;
  for (std::size_t i = 1; i < times.size(); ++i)
    missing += std::max(0L, std::lround((times[i] - times[i - 1]) / period) - 1);
  return missing;
}

}  // namespace

int main(int argc, char** argv) {
  double window = argc > 1 ? std::atof(argv[1]) : 5;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  double recording = argc > 3 ? std::atof(argv[3]) : 10;
  // The test device plugin of this build, with a registry of its own.
  setenv("GST_PLUGIN_PATH", TAVRINE_TEST_PLUGIN_DIR, 0);
  setenv("GST_REGISTRY", TAVRINE_BENCH_REGISTRY, 0);
  if (!std::getenv("TAVRINE_TEST_DEVICES"))
    setenv("TAVRINE_TEST_DEVICES",
           "camera: Bench Cam = video/x-raw,format=YUY2,width=1280,height=720,framerate=30/1\n"
           "microphone: Bench Mic = audio/x-raw,format=S16LE,rate=48000,channels=2",
           1);
  char tmpl[] = "/tmp/tavrine-capture-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  fs::path folder = tmpl;
  CaptureDevice cam = camera();

  std::printf("Photo preview %dx%d @ %d fps, CPU seconds per second (%d rounds of %.0f s)\n", WIDTH,
              HEIGHT, RATE, rounds, window);
  std::vector<double> project, bare;
  for (int i = 0; i < rounds; ++i) {
    project.push_back(projectPreview(cam, window));
    bare.push_back(barePreview(window));
    std::printf("  round %d: project %.3f  gst-launch %.3f\n", i + 1, project.back(), bare.back());
  }
  double ratio = median(project) / median(bare);
  std::printf("  median: project %.3f  gst-launch %.3f  ratio %.2fx (goal <= 1.15x)\n",
              median(project), median(bare), ratio);

  {
    PhotoTimes times;
    PipelineRequest r;
    r.kind = PIPELINE_PHOTO_PREVIEW;
    r.camera = cam.source;
    r.format = cam.formats[0];
    r.preview = PreviewSink::FRAMES;
    r.photoStep = timedPhoto;
    r.photoContext = &times;
    if (!startPipeline(r)) return 1;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::vector<double> latency, writing;
    for (int i = 0; i < 30; ++i) {
      times.path = (folder / ("photo-" + std::to_string(i) + ".jpg")).string();
      times.done.store(false);
      // Requests at odd moments, not in step with the frames.
      std::this_thread::sleep_for(std::chrono::milliseconds(90 + 7 * i % 40));
      Clock::time_point asked = Clock::now();
      requestPhoto();
      while (!times.done.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      latency.push_back(seconds(times.written - asked) * 1000);
      writing.push_back(times.writing * 1000);
    }
    stopPipeline();
    double period = 1000.0 / RATE;
    std::printf("Photo latency, request to closed JPEG file (30 photos, %dx%d, quality 85)\n",
                WIDTH, HEIGHT);
    std::printf("  median %.1f ms, max %.1f ms; JPEG writing median %.1f ms\n", median(latency),
                *std::max_element(latency.begin(), latency.end()), median(writing));
    std::vector<double> waiting;
    for (std::size_t i = 0; i < latency.size(); ++i) waiting.push_back(latency[i] - writing[i]);
    std::printf(
        "  without the writing: median %.1f ms, max %.1f ms (goal <= 2 frame periods, %.1f ms)\n",
        median(waiting), *std::max_element(waiting.begin(), waiting.end()), 2 * period);
  }

  {
    std::vector<EncoderInfo> video = listEncoders(EncoderKind::H264);
    std::vector<EncoderInfo> audio = listEncoders(EncoderKind::AAC);
    std::vector<CaptureDevice> mics = listCaptureDevices(DeviceKind::AUDIO);
    if (video.empty() || audio.empty() || mics.empty()) {
      std::fprintf(stderr, "no H.264 or AAC encoder, or no test microphone\n");
      return 1;
    }
    fs::path file = folder / "recording.mp4";
    PipelineRequest r;
    r.kind = PIPELINE_RECORDING;
    r.camera = cam.source;
    r.format = cam.formats[0];
    r.microphone = mics[0].source;
    r.videoEncoder = video[0].id;
    r.audioEncoder = audio[0].id;
    r.outputPath = file.u16string();
    r.preview = PreviewSink::FRAMES;
    double c0 = cpuSeconds(0);
    if (!startPipeline(r)) return 1;
    std::this_thread::sleep_for(std::chrono::duration<double>(recording));
    int64_t elapsed = stopPipeline();
    double cpu = cpuSeconds(0) - c0;
    double recorded = static_cast<double>(elapsed) / 1e7;
    std::vector<double> times = frameTimes(file);
    long frames = static_cast<long>(times.size());
    long expected = std::lround(recorded * RATE);
    std::printf("Recording %.1f s, %dx%d @ %d fps with sound (%s, %s)\n", recorded, WIDTH, HEIGHT,
                RATE, video[0].id.c_str(), audio[0].id.c_str());
    std::printf(
        "  %ld frames in the file for %ld frame periods; %ld missing between them "
        "(goal 0)\n",
        frames, expected, missingFrames(times, 1.0 / RATE));
    std::printf("  CPU %.2f s per recorded second\n", cpu / recorded);
  }
  fs::remove_all(folder);
  return 0;
}
