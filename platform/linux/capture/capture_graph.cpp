// The graphs of the three pipeline kinds:
//   photo preview: camera → tee → preview, frame grabber
//   video preview: camera → preview
//   recording:     camera → NV12 → tee → preview,
//                                       H.264 Main 4.1, 4 Mbit/s, low latency → MP4
//                  microphone → 48 kHz 16-bit stereo → AAC 20 000 bytes/s → the same MP4
// "camera" is the device's source held to the chosen format, followed by
// a decoder when that format is compressed. A recording writes its file
// only when every source present has its encoder; without one it only
// previews, and no file is made.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/linux/capture/capture_pipeline.h"
#include "platform/log.h"
#include "platform/syscalls.h"
#include "text/utf.h"

namespace tav::platform {

namespace {

constexpr int VIDEO_BITRATE = 4000000;  // bits per second
constexpr int AUDIO_BITRATE = 160000;   // 20 000 bytes per second

// Adds elements to the pipeline and links them in a row; remembers
// whether everything went in, and the first thing that did not.
struct Graph {
  GstElement* bin = nullptr;
  bool ok = true;
  std::string fault;

  void failed(std::string why) {
    if (ok) fault = std::move(why);
    ok = false;
  }
  GstElement* add(GstElement* e) {
    if (!e) {
      failed("an element cannot be made");
      return nullptr;
    }
    gst_bin_add(GST_BIN(bin), e);
    return e;
  }
  // A missing factory is named: its plugin is not installed.
  GstElement* make(const char* factory) {
    GstElement* e = gst_element_factory_make(factory, nullptr);
    if (!e) failed(std::string("element ") + factory + " missing");
    return e ? add(e) : nullptr;
  }
  GstElement* capsFilter(const char* text) {
    GstElement* f = make("capsfilter");
    if (f) {
      CapsPtr caps(gst_caps_from_string(text));
      if (!caps) failed(std::string("caps ") + text + " not understood");
      g_object_set(f, "caps", caps.get(), nullptr);
    }
    return f;
  }
  // Links each element to the next; null elements make the row fail.
  void row(std::initializer_list<GstElement*> elements) {
    GstElement* previous = nullptr;
    for (GstElement* e : elements) {
      if (!e) {
        failed("an element cannot be made");
        return;
      }
      if (previous && !gst_element_link(previous, e))
        failed(std::string(GST_OBJECT_NAME(previous)) + " cannot be linked to " +
               GST_OBJECT_NAME(e));
      previous = e;
    }
  }
};

// The best-ranked factory of a type whose sink accepts the caps.
GstElement* bestFor(GstElementFactoryListType type, const GstCaps* caps) {
  GList* all = gst_element_factory_list_get_elements(type, GST_RANK_MARGINAL);
  GList* fit = gst_element_factory_list_filter(all, caps, GST_PAD_SINK, FALSE);
  gst_plugin_feature_list_free(all);
  fit = g_list_sort(fit, gst_plugin_feature_rank_compare_func);
  GstElement* e = fit ? gst_element_factory_create(GST_ELEMENT_FACTORY(fit->data), nullptr)
                      : nullptr;
  gst_plugin_feature_list_free(fit);
  return e;
}

// The camera as raw video: its source, the chosen format, a deinterlacer
// for an interlaced format in a recording, a decoder for a compressed one.
// Returns the last element of the row.
GstElement* addCamera(Graph& g, const PipelineRequest& request) {
  GstElement* source = g.add(gst_device_create_element(request.camera->device, nullptr));
  GstElement* last = source;
  if (!request.format.platformFormat.empty()) {
    GstElement* format = g.capsFilter(request.format.platformFormat.c_str());
    g.row({last, format});
    last = format;
    CapsPtr caps(gst_caps_from_string(request.format.platformFormat.c_str()));
    const GstStructure* s = caps ? gst_caps_get_structure(caps.get(), 0) : nullptr;
    if (s && !gst_structure_has_name(s, "video/x-raw")) {
      if (!gst_structure_has_name(s, "image/jpeg")) {
        GstElement* parser = bestFor(GST_ELEMENT_FACTORY_TYPE_PARSER, caps.get());
        if (parser) {
          g.add(parser);
          g.row({last, parser});
          last = parser;
        }
      }
      GstElement* decoder = g.add(bestFor(GST_ELEMENT_FACTORY_TYPE_DECODER, caps.get()));
      g.row({last, decoder});
      last = decoder;
    }
  }
  return last;
}

void setIfPresent(GstElement* e, const char* property, const char* value) {
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(e), property))
    gst_util_set_object_arg(G_OBJECT(e), property, value);
}

// Encoders count their bit rate in bits or in kilobits per second; the
// property's description says which.
void setBitrate(GstElement* e, int bitsPerSecond) {
  GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(e), "bitrate");
  if (!spec) return;
  const char* blurb = g_param_spec_get_blurb(spec);
  GCharPtr lower(g_ascii_strdown(blurb ? blurb : "", -1));
  bool kilo = std::strstr(lower.get(), "kbit") || std::strstr(lower.get(), "kbps") ||
              std::strstr(lower.get(), "kb/s");
  double value = kilo ? bitsPerSecond / 1000 : bitsPerSecond;
  GValue v = G_VALUE_INIT;
  g_value_init(&v, spec->value_type);
  bool set = true;
  switch (G_TYPE_FUNDAMENTAL(spec->value_type)) {
    case G_TYPE_INT: {
      auto* p = G_PARAM_SPEC_INT(spec);
      g_value_set_int(&v, static_cast<int>(std::clamp<double>(value, p->minimum, p->maximum)));
      break;
    }
    case G_TYPE_UINT: {
      auto* p = G_PARAM_SPEC_UINT(spec);
      g_value_set_uint(&v, static_cast<guint>(std::clamp<double>(value, p->minimum, p->maximum)));
      break;
    }
    case G_TYPE_INT64: {
      auto* p = G_PARAM_SPEC_INT64(spec);
      // 64-bit bounds round in double; the value is an int's, far inside them.
      double lo = static_cast<double>(p->minimum), hi = static_cast<double>(p->maximum);
      g_value_set_int64(&v, static_cast<gint64>(std::clamp(value, lo, hi)));
      break;
    }
    case G_TYPE_UINT64: {
      auto* p = G_PARAM_SPEC_UINT64(spec);
      double lo = static_cast<double>(p->minimum), hi = static_cast<double>(p->maximum);
      g_value_set_uint64(&v, static_cast<guint64>(std::clamp(value, lo, hi)));
      break;
    }
    default: set = false;
  }
  if (set) g_object_set_property(G_OBJECT(e), "bitrate", &v);
  g_value_unset(&v);
}

// Why a recording makes no file, for the log.
void logNoFile(const PipelineRequest& request, std::string_view why) {
  logFailure("Capture recording", text::utf16ToUtf8(request.outputPath), why);
}

// The encoder of a present source, or null and the reason logged.
GstElement* makeEncoder(const PipelineRequest& request, const std::string& id, const char* kind) {
  if (id.empty()) {
    logNoFile(request, std::string("no ") + kind + " encoder element");
    return nullptr;
  }
  GstElement* e = gst_element_factory_make(id.c_str(), nullptr);
  if (!e) logNoFile(request, std::string(kind) + " encoder element " + id + " missing");
  return e;
}

GstElement* makeVideoEncoder(const PipelineRequest& request) {
  GstElement* e = makeEncoder(request, request.videoEncoder, "H.264");
  if (!e) return nullptr;
  setBitrate(e, VIDEO_BITRATE);
  // Low latency where the encoder offers it.
  setIfPresent(e, "tune", "zerolatency");
  setIfPresent(e, "speed-preset", "veryfast");
  setIfPresent(e, "zerolatency", "true");
  return e;
}

GstElement* makeAudioEncoder(const PipelineRequest& request) {
  GstElement* e = makeEncoder(request, request.audioEncoder, "AAC");
  if (e) setBitrate(e, AUDIO_BITRATE);
  return e;
}

Fd openOutput(const PipelineRequest& request) {
  if (request.outputPath.empty()) {
    logNoFile(request, "no file named");
    return Fd();
  }
  std::string p = text::utf16ToUtf8(request.outputPath);
  ::unlink(p.c_str());
  Fd fd(sys::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd) logFailure("Capture recording", request.outputPath, Status::lastError(Operation::OPEN));
  return fd;
}

void buildPhotoPreview(Graph& g, const PipelineRequest& request) {
  GstElement* camera = addCamera(g, request);
  GstElement* tee = g.make("tee");
  g.row({camera, tee});
  g.row({tee, g.add(makePreviewSink(request))});
  g.row({tee, g.add(makeFrameGrabber(request))});
}

void buildVideoPreview(Graph& g, const PipelineRequest& request) {
  g.row({addCamera(g, request), g.add(makePreviewSink(request))});
}

void buildRecording(Graph& g, const PipelineRequest& request, Fd& file) {
  GstElement* videoEncoder = request.camera ? makeVideoEncoder(request) : nullptr;
  GstElement* audioEncoder = request.microphone ? makeAudioEncoder(request) : nullptr;
  bool writes = (!request.camera || videoEncoder) && (!request.microphone || audioEncoder);
  GstElement* mux = nullptr;
  if (writes) {
    file = openOutput(request);
    if (file) {
      mux = g.make("mp4mux");
      GstElement* sink = g.make("fdsink");
      if (sink) g_object_set(sink, "fd", file.get(), "sync", FALSE, nullptr);
      g.row({mux, sink});
    }
  }
  if (!mux) {
    // Without a file the recording is a preview; sound has nowhere to go.
    if (videoEncoder) gst_object_unref(gst_object_ref_sink(videoEncoder));
    if (audioEncoder) gst_object_unref(gst_object_ref_sink(audioEncoder));
    if (request.camera) buildVideoPreview(g, request);
    return;
  }
  if (request.camera) {
    GstElement* camera = addCamera(g, request);
    GstElement* deinterlace = request.format.interlaced ? g.make("deinterlace") : nullptr;
    GstElement* convert = g.make("videoconvert");
    GstElement* nv12 = g.capsFilter("video/x-raw,format=NV12,interlace-mode=progressive");
    GstElement* tee = g.make("tee");
    if (deinterlace)
      g.row({camera, deinterlace, convert, nv12, tee});
    else
      g.row({camera, convert, nv12, tee});
    g.row({tee, g.add(makePreviewSink(request))});
    g.row({tee, g.make("queue"), g.make("videoconvert"), g.add(videoEncoder),
           g.capsFilter("video/x-h264,profile=main,level=(string)4.1"), g.make("h264parse"), mux});
  }
  if (request.microphone) {
    GstElement* source = g.add(gst_device_create_element(request.microphone->device, nullptr));
    g.row({source, g.make("audioconvert"), g.make("audioresample"),
           g.capsFilter("audio/x-raw,format=S16LE,rate=48000,channels=2"), g.make("queue"),
           g.make("audioconvert"), g.add(audioEncoder), g.make("aacparse"), mux});
  }
}

}  // namespace

BuiltPipeline buildPipeline(const PipelineRequest& request) {
  BuiltPipeline built;
  bool recording = request.kind == PIPELINE_RECORDING;
  if (!request.camera && !(recording && request.microphone)) {
    if (recording) logNoFile(request, "no camera and no microphone");
    return built;
  }
  if (!gstReady()) {
    if (recording) logNoFile(request, "GStreamer cannot start");
    return built;
  }
  Graph g;
  g.bin = gst_pipeline_new("capture");
  ElementPtr pipeline(GST_ELEMENT(gst_object_ref_sink(g.bin)));
  switch (request.kind) {
    case PIPELINE_PHOTO_PREVIEW: buildPhotoPreview(g, request); break;
    case PIPELINE_VIDEO_PREVIEW: buildVideoPreview(g, request); break;
    case PIPELINE_RECORDING: buildRecording(g, request, built.file); break;
  }
  if (!g.ok) {
    // Nothing runs, a preview included.
    logFailure("Capture pipeline", recording ? text::utf16ToUtf8(request.outputPath) : "", g.fault);
    if (built.file) ::unlink(text::utf16ToUtf8(request.outputPath).c_str());
    built.file.reset();
    return built;
  }
  built.pipeline = std::move(pipeline);
  return built;
}

}  // namespace tav::platform
