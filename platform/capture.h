// Cameras, microphones and encoders of the platform's media framework, the
// one capture pipeline that runs at a time (photo preview, video preview,
// recording) and the JPEG writer of the photos. The choices (which device,
// format and encoder) are made by the capture service from these lists;
// this layer only lists, runs and writes. Linux: GStreamer and
// libjpeg-turbo in the capture module (platform/linux/capture/); Windows:
// Media Foundation and GDI+ (platform/win32/capture_*.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/handle.h"

namespace tav::platform {

// One native format of a camera: what the device can deliver as it is.
struct NativeFormat {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t rateNumerator = 0;
  uint32_t rateDenominator = 1;
  // The name of the format in the subtype table ("YUY2", "NV12", "RGB24",
  // "MJPG", "H264", …), or "<unknown>" when the table has none for it.
  std::string subtype;
  bool interlaced = false;
  // Bytes per row of the first plane as the device lays it out; top-down
  // (positive) on Linux; on Windows negative for a format stored bottom-up
  // (the RGB formats without a stride of their own); 0 for compressed
  // formats.
  int32_t defaultStride = 0;
  // The platform's own text of exactly this format (Linux: fixed caps;
  // Windows: the native type's index in the camera's list), what the
  // pipeline asks the device for.
  std::string platformFormat;
};

// The platform's device object; it opens the device when a pipeline runs.
struct CaptureSource;

struct CaptureDevice {
  std::u16string name;  // the display name
  // Cameras: one entry per size, pixel format and frame rate the device
  // lists, in its order. Microphones: empty.
  std::vector<NativeFormat> formats;
  std::shared_ptr<CaptureSource> source;
};

enum class DeviceKind { VIDEO, AUDIO };

// The capture devices of a kind in the platform's order.
std::vector<CaptureDevice> listCaptureDevices(DeviceKind kind);

enum class EncoderKind { H264, AAC };

struct EncoderInfo {
  std::u16string name;  // the friendly (long) name
  // The platform's identifier (Linux: the element factory; Windows: the
  // transform's class identifier, or its hardware URL).
  std::string id;
  bool hardware = false;
};

// Encoders producing H.264 video or AAC sound, hardware ones first, then in
// the platform's order of preference.
std::vector<EncoderInfo> listEncoders(EncoderKind kind);

enum PipelineKind {
  PIPELINE_PHOTO_PREVIEW = 1,
  PIPELINE_VIDEO_PREVIEW = 2,
  PIPELINE_RECORDING = 3,
};

// One camera frame as packed RGB: three bytes per pixel in the platform's
// RGB24 order (Linux: R, G, B; Windows: B, G, R), each row `stride` bytes
// (3 × width rounded up to a multiple of 4). Linux: top row first.
// Windows: as the framework delivers it, bottom row first when the
// format's default stride is negative.
struct RgbFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
  const uint8_t* pixels = nullptr;
  size_t size = 0;
};

// The photo step: runs on a streaming thread of the framework with the
// frame taken after requestPhoto(). The pixels live only during the call.
using PhotoStep = void (*)(void* context, const RgbFrame& frame);

enum class PreviewSink {
  DISCARD,  // the preview branch runs but shows nothing (tests, no window)
  FRAMES,   // the latest frame is kept for latestPreviewFrame()
};
// Called on a streaming thread after each new preview frame was kept.
using PreviewNotify = void (*)(void* context);

struct PipelineRequest {
  PipelineKind kind = PIPELINE_VIDEO_PREVIEW;
  std::shared_ptr<CaptureSource> camera;      // none: no video
  NativeFormat format;                        // one of the camera's formats
  std::shared_ptr<CaptureSource> microphone;  // recording only; none: no sound
  // Recording: the encoders' ids from listEncoders. When a present source
  // has no encoder that can be made, the recording writes no file and
  // only previews (logged with TAVRINE_LOG=1, as is every other reason a
  // recording makes no file).
  std::string videoEncoder;
  std::string audioEncoder;
  std::u16string outputPath;  // recording: the MP4 file, replaced if it exists
  PreviewSink preview = PreviewSink::DISCARD;
  // The window the framework's own renderer draws the preview into
  // (Windows: the capture window's preview area); null where the capture
  // window draws the kept frames itself (Linux).
  void* previewWindow = nullptr;
  PreviewNotify previewNotify = nullptr;
  void* previewContext = nullptr;
  PhotoStep photoStep = nullptr;  // photo preview
  void* photoContext = nullptr;
};

// Builds the pipeline of the request on the calling thread and starts the
// control thread ("Media Session Control") that runs it. Does nothing while
// a control thread is held (until the next stopPipeline). False when
// nothing was started: a pipeline is already held, or the request has no
// device the kind needs, or the graph could not be built.
bool startPipeline(const PipelineRequest& request);

// Ends the pipeline and waits, without a time limit, for the control
// thread: a recording is ended so that its file is complete. Returns the
// time in 100-nanosecond units from the moment the sources started to
// this stop (or to the moment the pipeline ended by itself); 0 when no
// pipeline was held or its sources never started. The latest preview
// frame is dropped.
int64_t stopPipeline();

// True from startPipeline until stopPipeline.
bool pipelineHeld();

// After stopPipeline: whether the pipeline that stopped was a recording
// that made its file, holding the media recorded. False after a preview,
// and after a recording that only previewed (an encoder or another
// element it needs is missing), whose file could not be made, whose
// sources never started or that ended in an error.
bool recordingFileMade();

// The preview area is now `width` × `height`: a framework renderer shows
// the whole picture in it. Does nothing without a running renderer.
void resizePreview(int width, int height);

// Asks for the next frame of a photo preview to go to its photo step. The
// request stays until a frame was handed over or a photo preview ends.
void requestPhoto();
bool photoRequested();

// The latest preview frame (PreviewSink::FRAMES), or null; always null on
// Windows, where the framework's renderer draws into previewWindow. The
// pixels are 32 bits per pixel, 0xXXRRGGBB in native byte order (a cairo
// RGB24 image), valid while the frame is held.
struct PreviewFrame;
void previewFrameRelease(PreviewFrame* frame);
using PreviewFramePtr = Handle<PreviewFrame, previewFrameRelease>;
struct PreviewPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t stride = 0;
  const uint8_t* data = nullptr;
};
PreviewFramePtr latestPreviewFrame();
PreviewPixels previewPixels(const PreviewFrame& frame);

// Writes an RGB picture (the RgbFrame byte order) as a JPEG file of the
// given quality, replacing one that exists and never following a link at
// `path`. Row r starts at firstRow + r × stride (stride may be negative for
// a picture stored bottom-up). False when nothing or not all was written
// (no file stays then; the cause is logged with TAVRINE_LOG=1).
bool writeJpegFile(const std::u16string& path, uint32_t width, uint32_t height,
                   const uint8_t* firstRow, ptrdiff_t stride, int quality);

}  // namespace tav::platform
