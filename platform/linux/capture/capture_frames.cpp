// The two frame consumers of the capture pipeline. The preview keeps the
// latest frame, converted to 32-bit RGB in the pipeline, for the window
// that draws it. The frame grabber sees every camera frame in the
// camera's own format; with no photo asked for, a frame costs one test of
// the flag, and only the one frame taken is converted to RGB.
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <atomic>
#include <mutex>

#include "platform/linux/capture/capture_pipeline.h"

namespace tav::platform {

namespace {

// Stays true from requestPhoto until grabberFrame has finished with the frame, so a thread that
// polls photoRequested and sees false after a photo also sees what the photo step wrote: the
// release store pairs with the acquire load.
std::atomic<bool> photoFlag{false};

// What the grabber of the running photo preview hands frames to. Written
// before the pipeline runs, read on its streaming thread.
struct GrabberTarget {
  PhotoStep step = nullptr;
  void* context = nullptr;
  uint32_t width = 0, height = 0;
};
GrabberTarget grabber;

struct PreviewTarget {
  PreviewNotify notify = nullptr;
  void* context = nullptr;
};
PreviewTarget preview;

// Held only to swap the pointer or take a reference; freeing and mapping happen outside it, so the
// streaming thread and the drawing thread barely wait for each other.
std::mutex latestLock;
GstSample* latest = nullptr;  // guarded by latestLock

// Runs on the streaming thread and blocks it until the photo step returns. Each early return means
// the step is not called for this frame.
void takePhoto(GstSample* sample) {
  GstVideoInfo in, out;
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (!caps || !buffer || !gst_video_info_from_caps(&in, caps)) return;
  // Zero means the camera's own size, for each side separately: a request of 0x0 on a 1280x720
  // camera gives 1280x720, while 640x480 makes the converter scale.
  uint32_t width = grabber.width ? grabber.width : GST_VIDEO_INFO_WIDTH(&in);
  uint32_t height = grabber.height ? grabber.height : GST_VIDEO_INFO_HEIGHT(&in);
  if (!gst_video_info_set_format(&out, GST_VIDEO_FORMAT_RGB, width, height)) return;
  // The converter changes format and size, not timing or field order.
  GST_VIDEO_INFO_FPS_N(&out) = GST_VIDEO_INFO_FPS_N(&in);
  GST_VIDEO_INFO_FPS_D(&out) = GST_VIDEO_INFO_FPS_D(&in);
  GST_VIDEO_INFO_INTERLACE_MODE(&out) = GST_VIDEO_INFO_INTERLACE_MODE(&in);
  Handle<GstVideoConverter, gst_video_converter_free> converter(
      gst_video_converter_new(&in, &out, nullptr));
  Handle<GstBuffer, gst_buffer_unref> rgb(gst_buffer_new_allocate(nullptr, out.size, nullptr));
  if (!converter || !rgb) return;
  GstVideoFrame source, target;
  if (!gst_video_frame_map(&source, &in, buffer, GST_MAP_READ)) return;
  // The source is already mapped here, so this failure has to unmap it before leaving.
  if (!gst_video_frame_map(&target, &out, rgb.get(), GST_MAP_WRITE)) {
    gst_video_frame_unmap(&source);
    return;
  }
  gst_video_converter_frame(converter.get(), &source, &target);
  RgbFrame frame;
  frame.width = width;
  frame.height = height;
  // RGB rows are padded to a multiple of four bytes: at width 638 a row holds 1914 bytes but the
  // stride is 1916, and 480 rows make a size of 919680.
  frame.stride = static_cast<uint32_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&target, 0));
  frame.pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&target, 0));
  frame.size = static_cast<size_t>(frame.stride) * height;
  // The pixels lie in the mapped buffer and are gone after the unmapping below, so the step must
  // copy whatever it wants to keep.
  grabber.step(grabber.context, frame);
  gst_video_frame_unmap(&target);
  gst_video_frame_unmap(&source);
}

// The sample is pulled even when no photo is wanted, which empties the sink for the next frame. A
// null sample means end of stream or a stopped sink.
GstFlowReturn grabberFrame(GstAppSink* sink, gpointer) {
  Handle<GstSample, gst_sample_unref> sample(gst_app_sink_pull_sample(sink));
  if (!sample) return GST_FLOW_EOS;
  if (!photoFlag.load(std::memory_order_acquire)) return GST_FLOW_OK;
  if (grabber.step) takePhoto(sample.get());
  // Cleared only after the step, and also when the conversion failed, so a request is tried on one
  // frame. A request made while the photo is being taken merges with it.
  photoFlag.store(false, std::memory_order_release);
  return GST_FLOW_OK;
}

GstFlowReturn previewFrame(GstAppSink* sink, gpointer) {
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_EOS;
  {
    std::lock_guard<std::mutex> hold(latestLock);
    // After the swap, sample holds the previous frame, null for the first one.
    std::swap(latest, sample);
  }
  if (sample) gst_sample_unref(sample);
  // Called with the lock released, so the callback may itself call latestPreviewFrame, which takes
  // the same non-recursive mutex.
  if (preview.notify) preview.notify(preview.context);
  return GST_FLOW_OK;
}

// TRUE gives the bin ghost pads for its unlinked pads, which is what lets the graph link it like a
// single element. The parser can set an error and still return a bin, so the error is freed in
// either case.
GstElement* binOf(const char* description) {
  GError* error = nullptr;
  GstElement* bin = gst_parse_bin_from_description(description, TRUE, &error);
  if (error) g_error_free(error);
  return bin;
}

}  // namespace

struct PreviewFrame {
  GstSample* sample = nullptr;
  GstVideoFrame frame;
};

// Undoes latestPreviewFrame in reverse order; f must not be null.
void previewFrameRelease(PreviewFrame* f) {
  gst_video_frame_unmap(&f->frame);
  gst_sample_unref(f->sample);
  delete f;
}

// The caller gets its own reference, so previewFrame may replace the latest frame while this one
// is still being drawn. Null when no frame has arrived or it cannot be mapped.
PreviewFramePtr latestPreviewFrame() {
  GstSample* sample = nullptr;
  {
    std::lock_guard<std::mutex> hold(latestLock);
    if (latest) sample = gst_sample_ref(latest);
  }
  if (!sample) return nullptr;
  GstVideoInfo info;
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  auto* f = new PreviewFrame{sample, {}};
  if (!caps || !buffer || !gst_video_info_from_caps(&info, caps) ||
      !gst_video_frame_map(&f->frame, &info, buffer, GST_MAP_READ)) {
    // Not previewFrameRelease, which would unmap a frame that was never mapped.
    gst_sample_unref(sample);
    delete f;
    return nullptr;
  }
  return PreviewFramePtr(f);
}

// Copies no pixels: data is valid only until the frame is released.
PreviewPixels previewPixels(const PreviewFrame& f) {
  PreviewPixels p;
  p.width = GST_VIDEO_FRAME_WIDTH(&f.frame);
  p.height = GST_VIDEO_FRAME_HEIGHT(&f.frame);
  p.stride = GST_VIDEO_FRAME_PLANE_STRIDE(&f.frame, 0);
  p.data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&f.frame, 0));
  return p;
}

void dropPreviewFrame() {
  GstSample* old = nullptr;
  {
    std::lock_guard<std::mutex> hold(latestLock);
    std::swap(latest, old);
  }
  if (old) gst_sample_unref(old);
}

GstElement* makePreviewSink(const PipelineRequest& request) {
  if (request.preview == PreviewSink::DISCARD) return binOf("queue ! fakesink sync=false");
  // Native-endian 0xXXRRGGBB words: BGRx on a little-endian machine.
  GstElement* bin = binOf(G_BYTE_ORDER == G_LITTLE_ENDIAN
                              ? "queue ! videoconvert ! video/x-raw,format=BGRx ! appsink "
                                "name=preview max-buffers=1 drop=true"
                              : "queue ! videoconvert ! video/x-raw,format=xRGB ! appsink "
                                "name=preview max-buffers=1 drop=true");
  if (!bin) return nullptr;
  // Set before the callbacks are installed, because previewFrame reads it without a lock.
  preview = {request.previewNotify, request.previewContext};
  // The lookup returns a new reference, which the handle drops; the bin keeps its own.
  Handle<GstElement, gst_object_unref> sink(gst_bin_get_by_name(GST_BIN(bin), "preview"));
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = previewFrame;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, nullptr, nullptr);
  return bin;
}

GstElement* makeFrameGrabber(const PipelineRequest& request) {
  // A leaky queue of one frame: the grabber never holds the camera back.
  GstElement* bin = binOf(
      "queue leaky=downstream max-size-buffers=1 max-size-bytes=0 max-size-time=0 ! "
      "appsink name=grabber sync=false max-buffers=1 drop=true");
  if (!bin) return nullptr;
  grabber = {request.photoStep, request.photoContext, request.format.width, request.format.height};
  Handle<GstElement, gst_object_unref> sink(gst_bin_get_by_name(GST_BIN(bin), "grabber"));
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = grabberFrame;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, nullptr, nullptr);
  return bin;
}

void frameGrabberShutDown() { photoFlag.store(false, std::memory_order_release); }

void requestPhoto() { photoFlag.store(true, std::memory_order_release); }

bool photoRequested() { return photoFlag.load(std::memory_order_acquire); }

}  // namespace tav::platform
