// The topology of a pipeline request, built on the calling thread:
//   photo preview:  camera → tee → renderer, tee → frame grabber
//   video preview:  camera → renderer
//   recording:      camera → colour converter (NV12) → tee → renderer,
//                   tee → H.264 encoder → MP4 sink; microphone → AAC
//                   encoder → MP4 sink
// Without a preview window there is no renderer branch, and a tee with a
// single branch left is not made: the camera feeds that branch directly
// (a video preview then ends in a frame grabber that keeps nothing, so
// the session still pulls frames). A recording whose present source has
// no encoder that can be made writes no file and only previews; when the
// MP4 sink cannot be made, nothing of the recording graph is connected and
// the session fails to start. Failures of attribute and type calls do not
// stop the build: a graph that cannot run fails in the media session.
// Why a recording makes no file is logged (TAVRINE_LOG=1).
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "platform/win32/capture_calls.h"
#include "platform/win32/capture_mf.h"
#include "text/utf.h"
#include "text/wide.h"

namespace tav::platform::mf {

namespace {

// CLSID_CColorConvertDMO, which mingw-w64 declares without a library.
constexpr GUID COLOR_CONVERTER = {
    0x98230571, 0x0087, 0x4204, {0xb0, 0x20, 0x32, 0x82, 0x53, 0x8e, 0x57, 0xd3}};

// MF_LOW_LATENCY, declared by mingw-w64 only for Windows 8 and later.
constexpr GUID LOW_LATENCY = {
    0x9c27891a, 0xed7a, 0x40e1, {0x88, 0xe8, 0xb2, 0x27, 0x27, 0xa0, 0x24, 0xee}};

constexpr UINT32 DXVA_FULL_ACCELERATION = 2;  // MFTOPOLOGY_DXVA_FULL
constexpr UINT32 HARDWARE_ON = 1;             // MFTOPOLOGY_HWMODE_USE_HARDWARE
constexpr UINT32 VIDEO_BIT_RATE = 4000000;
constexpr UINT32 PROFILE_MAIN = 77;
constexpr UINT32 LEVEL41 = 41;
constexpr UINT32 SAMPLE_BITS = 16;
constexpr UINT32 SAMPLE_RATE = 48000;
constexpr UINT32 AAC_CHANNELS = 2;
constexpr UINT32 AAC_BYTES_PER_SECOND = 20000;

struct Chosen {
  uint32_t width = 0, height = 0;
  uint32_t rateNumerator = 0, rateDenominator = 1;
  int32_t defaultStride = 0;
};

ComPtr<IMFTopologyNode> makeNode(MF_TOPOLOGY_TYPE kind) {
  ComPtr<IMFTopologyNode> node;
  if (FAILED(MFCreateTopologyNode(kind, &node))) return nullptr;
  return node;
}

ComPtr<IMFTopologyNode> outputNode(IUnknown* sink) {
  ComPtr<IMFTopologyNode> node = makeNode(MF_TOPOLOGY_OUTPUT_NODE);
  if (node) node->SetObject(sink);
  return node;
}

ComPtr<IMFTopologyNode> transformNode(IMFTransform* transform) {
  ComPtr<IMFTopologyNode> node = makeNode(MF_TOPOLOGY_TRANSFORM_NODE);
  if (node) node->SetObject(transform);
  return node;
}

void connect(IMFTopologyNode* from, DWORD output, IMFTopologyNode* to) {
  if (from && to) from->ConnectOutput(output, to, 0);
}

ComPtr<IMFTopologyNode> sourceNode(IMFMediaSource* aggregate, IMFPresentationDescriptor* descriptor,
                                   const Stream& stream) {
  ComPtr<IMFTopologyNode> node = makeNode(MF_TOPOLOGY_SOURCESTREAM_NODE);
  if (!node) return nullptr;
  node->SetUnknown(MF_TOPONODE_SOURCE, aggregate);
  node->SetUnknown(MF_TOPONODE_PRESENTATION_DESCRIPTOR, descriptor);
  node->SetUnknown(MF_TOPONODE_STREAM_DESCRIPTOR, stream.descriptor.Get());
  return node;
}

bool sameFormat(const NativeFormat& a, const NativeFormat& b) {
  return a.width == b.width && a.height == b.height && a.rateNumerator == b.rateNumerator &&
         a.rateDenominator == b.rateDenominator && a.subtype == b.subtype &&
         a.interlaced == b.interlaced;
}

// The native type of the request's format: the one at the index the
// listing gave, when it still is that format, else the first type that
// is; type 0 when none is (or the request names none).
ComPtr<IMFMediaType> chooseType(IMFMediaTypeHandler* handler, const NativeFormat& wanted) {
  DWORD count = 0;
  if (FAILED(handler->GetMediaTypeCount(&count)) || count == 0) return nullptr;
  auto typeAt = [&](DWORD i) {
    ComPtr<IMFMediaType> type;
    if (FAILED(handler->GetMediaTypeByIndex(i, &type))) return ComPtr<IMFMediaType>();
    return type;
  };
  char* end = nullptr;
  unsigned long listed = std::strtoul(wanted.platformFormat.c_str(), &end, 10);
  if (!wanted.platformFormat.empty() && end && *end == 0 && listed < count) {
    ComPtr<IMFMediaType> type = typeAt(static_cast<DWORD>(listed));
    if (type && sameFormat(nativeFormatOf(type.Get(), listed), wanted)) return type;
  }
  for (DWORD i = 0; i < count; ++i) {
    ComPtr<IMFMediaType> type = typeAt(i);
    if (type && sameFormat(nativeFormatOf(type.Get(), i), wanted)) return type;
  }
  return typeAt(0);
}

ComPtr<IMFMediaType> videoType(REFGUID subtype, const Chosen& c) {
  ComPtr<IMFMediaType> type;
  if (FAILED(MFCreateMediaType(&type))) return nullptr;
  type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  type->SetGUID(MF_MT_SUBTYPE, subtype);
  MFSetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, c.width, c.height);
  MFSetAttributeRatio(type.Get(), MF_MT_FRAME_RATE, c.rateNumerator, c.rateDenominator);
  type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
  return type;
}

ComPtr<IMFMediaType> audioType(REFGUID subtype) {
  ComPtr<IMFMediaType> type;
  if (FAILED(MFCreateMediaType(&type))) return nullptr;
  type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  type->SetGUID(MF_MT_SUBTYPE, subtype);
  type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, SAMPLE_BITS);
  type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, SAMPLE_RATE);
  return type;
}

// The microphone's type: 16-bit PCM at 48 kHz when the stream takes it,
// else the closest type it proposes, else its current type unchanged.
ComPtr<IMFMediaType> chooseAudioType(IMFMediaTypeHandler* handler) {
  ComPtr<IMFMediaType> wanted = audioType(MFAudioFormat_PCM);
  ComPtr<IMFMediaType> closest;
  ComPtr<IMFMediaType> chosen;
  if (wanted && handler->IsMediaTypeSupported(wanted.Get(), &closest) == S_OK)
    chosen = wanted;
  else if (closest)
    chosen = closest;
  if (chosen) {
    handler->SetCurrentMediaType(chosen.Get());
    return chosen;
  }
  handler->GetCurrentMediaType(&chosen);
  return chosen;
}

ComPtr<IMFTransform> colourConverter(IMFMediaType* cameraType, IMFMediaType* nv12) {
  ComPtr<IMFTransform> converter;
  if (!cameraType || !nv12 ||
      FAILED(CoCreateInstance(COLOR_CONVERTER, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&converter))))
    return nullptr;
  converter->SetOutputType(0, nv12, 0);
  converter->SetInputType(0, cameraType, 0);
  return converter;
}

std::string hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// Why a recording makes no file, for the log.
void logNoFile(const PipelineRequest& request, std::string_view why) {
  logFailure("Capture recording", text::utf16ToUtf8(request.outputPath), why);
}

ComPtr<IMFTransform> encoderOf(const PipelineRequest& request, EncoderKind kind,
                               const std::string& id) {
  ComPtr<IMFTransform> encoder = activateEncoder(kind, id);
  if (!encoder)
    logNoFile(request, kind == EncoderKind::H264 ? "no H.264 encoder transform can be made"
                                                 : "no AAC encoder transform can be made");
  return encoder;
}

ComPtr<IMFTransform> videoEncoder(const PipelineRequest& request, IMFMediaType* output,
                                  IMFMediaType* input) {
  ComPtr<IMFTransform> encoder = encoderOf(request, EncoderKind::H264, request.videoEncoder);
  if (!encoder) return nullptr;
  ComPtr<IMFAttributes> attributes;
  if (SUCCEEDED(encoder->GetAttributes(&attributes)) && attributes) {
    attributes->SetUINT32(MF_TRANSFORM_ASYNC_UNLOCK, TRUE);
    attributes->SetUINT32(LOW_LATENCY, TRUE);
  }
  if (output) encoder->SetOutputType(0, output, 0);
  if (input) encoder->SetInputType(0, input, 0);
  return encoder;
}

ComPtr<IMFTransform> audioEncoder(const PipelineRequest& request, IMFMediaType* output,
                                  IMFMediaType* input) {
  ComPtr<IMFTransform> encoder = encoderOf(request, EncoderKind::AAC, request.audioEncoder);
  if (!encoder) return nullptr;
  if (output) encoder->SetOutputType(0, output, 0);
  if (input) encoder->SetInputType(0, input, 0);
  return encoder;
}

ComPtr<IMFMediaSink> mp4Sink(const PipelineRequest& request, IMFMediaType* video,
                             IMFMediaType* audio) {
  const std::u16string& path = request.outputPath;
  if (path.empty()) {
    logNoFile(request, "no file named");
    return nullptr;
  }
  ComPtr<IMFByteStream> file;
  if (HRESULT hr = MFCreateFile(MF_ACCESSMODE_READWRITE, MF_OPENMODE_DELETE_IF_EXIST,
                                MF_FILEFLAGS_NONE, text::wide(path), &file);
      FAILED(hr)) {
    logNoFile(request, "the file cannot be made (" + hex(hr) + ")");
    return nullptr;
  }
  ComPtr<IMFMediaSink> sink;
  HRESULT hr = MFCreateMPEG4MediaSink(file.Get(), video, audio, &sink);
  if (SUCCEEDED(hr)) return sink;
  logNoFile(request, "the MP4 sink cannot be made (" + hex(hr) + ")");
  // No file stays behind a sink that could not be made.
  file->Close();
  file.Reset();
  DeleteFileW(text::wide(path));
  return nullptr;
}

ComPtr<IMFTopologyNode> streamSinkNode(IMFMediaSink* sink, DWORD index) {
  ComPtr<IMFStreamSink> stream;
  if (FAILED(sink->GetStreamSinkByIndex(index, &stream))) return nullptr;
  return outputNode(stream.Get());
}

// A frame grabber of RGB24 frames handing them to `callback`.
ComPtr<IMFTopologyNode> grabberNode(IMFSampleGrabberSinkCallback2* callback) {
  ComPtr<IMFMediaType> rgb;
  ComPtr<IMFActivate> activate;
  if (FAILED(MFCreateMediaType(&rgb))) return nullptr;
  rgb->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  rgb->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB24);
  if (FAILED(MFCreateSampleGrabberSinkActivate(rgb.Get(), callback, &activate))) return nullptr;
  return outputNode(activate.Get());
}

ComPtr<IMFTopologyNode> rendererNode(void* window) {
  ComPtr<IMFActivate> activate;
  if (!window || FAILED(MFCreateVideoRendererActivate(static_cast<HWND>(window), &activate)))
    return nullptr;
  return outputNode(activate.Get());
}

// The preview end of a graph: the renderer, or without a window a frame
// grabber that keeps nothing.
ComPtr<IMFTopologyNode> previewNode(const PipelineRequest& request, bool& renderer) {
  renderer = request.previewWindow != nullptr;
  if (renderer) return rendererNode(request.previewWindow);
  return grabberNode(discardingGrabber());
}

void add(IMFTopology* topology, IMFTopologyNode* node) {
  if (node) topology->AddNode(node);
}

// from → a and from → b through a tee, or from → the one that exists.
void branch(IMFTopology* topology, IMFTopologyNode* from, IMFTopologyNode* a, IMFTopologyNode* b) {
  add(topology, a);
  add(topology, b);
  if (!from) return;
  if (a && b) {
    ComPtr<IMFTopologyNode> tee = makeNode(MF_TOPOLOGY_TEE_NODE);
    add(topology, tee.Get());
    connect(from, 0, tee.Get());
    connect(tee.Get(), 0, a);
    connect(tee.Get(), 1, b);
  } else {
    connect(from, 0, a ? a : b);
  }
}

// The source nodes in a topology, and the camera's type and format.
struct Sources {
  ComPtr<IMFTopologyNode> camera;
  ComPtr<IMFMediaType> cameraType;
  Chosen chosen;
  ComPtr<IMFTopologyNode> microphone;
  ComPtr<IMFMediaType> microphoneType;
};

// Opens the request's devices into one aggregate source and adds their
// nodes; false when there is nothing to build a graph from.
bool addSources(const PipelineRequest& request, Graph& g, IMFTopology* topology, Sources& s) {
  bool recording = request.kind == PIPELINE_RECORDING;
  if (request.camera) {
    g.videoSource = openSource(*request.camera);
    if (g.videoSource) g.videoDevice = request.camera;
  }
  if (recording && request.microphone) {
    g.audioSource = openSource(*request.microphone);
    if (g.audioSource) g.audioDevice = request.microphone;
  }
  ComPtr<IMFCollection> sources;
  if (FAILED(MFCreateCollection(&sources))) return false;
  if (g.videoSource) sources->AddElement(g.videoSource.Get());
  if (g.audioSource) sources->AddElement(g.audioSource.Get());
  if (!g.videoSource && !g.audioSource) {
    if (recording) logNoFile(request, "no device can be opened");
    return false;
  }
  if (FAILED(media::createAggregateSource(sources.Get(), &g.aggregate))) {
    if (recording) logNoFile(request, "the devices cannot be joined");
    return false;
  }
  ComPtr<IMFPresentationDescriptor> descriptor;
  if (FAILED(g.aggregate->CreatePresentationDescriptor(&descriptor))) return false;

  if (g.videoSource) {
    Stream stream = firstStream(descriptor.Get(), MFMediaType_Video);
    if (stream.handler) s.camera = sourceNode(g.aggregate.Get(), descriptor.Get(), stream);
    if (s.camera) {
      s.cameraType = chooseType(stream.handler.Get(), request.format);
      if (s.cameraType) {
        stream.handler->SetCurrentMediaType(s.cameraType.Get());
        MFGetAttributeSize(s.cameraType.Get(), MF_MT_FRAME_SIZE, &s.chosen.width, &s.chosen.height);
        MFGetAttributeRatio(s.cameraType.Get(), MF_MT_FRAME_RATE, &s.chosen.rateNumerator,
                            &s.chosen.rateDenominator);
        s.chosen.defaultStride = defaultStrideOf(s.cameraType.Get());
      }
      topology->AddNode(s.camera.Get());
    }
  }
  // The microphone: recordings only.
  if (g.audioSource) {
    Stream stream = firstStream(descriptor.Get(), MFMediaType_Audio);
    if (stream.handler) {
      s.microphoneType = chooseAudioType(stream.handler.Get());
      s.microphone = sourceNode(g.aggregate.Get(), descriptor.Get(), stream);
      add(topology, s.microphone.Get());
    }
  }
  return true;
}

void buildPhotoPreview(const PipelineRequest& request, Graph& g, IMFTopology* topology,
                       const Sources& s) {
  ComPtr<IMFTopologyNode> renderer = rendererNode(request.previewWindow);
  g.renderer = renderer != nullptr;
  ComPtr<IMFTopologyNode> grabber = grabberNode(
      frameGrabber(request, s.chosen.width, s.chosen.height));
  branch(topology, s.camera.Get(), renderer.Get(), grabber.Get());
}

void buildVideoPreview(const PipelineRequest& request, Graph& g, IMFTopology* topology,
                       const Sources& s) {
  ComPtr<IMFTopologyNode> preview = previewNode(request, g.renderer);
  branch(topology, s.camera.Get(), preview.Get(), nullptr);
}

void buildRecording(const PipelineRequest& request, Graph& g, IMFTopology* topology,
                    const Sources& s) {
  IMFTopologyNode* camera = s.camera.Get();
  IMFTopologyNode* microphone = s.microphone.Get();
  ComPtr<IMFMediaType> nv12, h264, aac;
  if (camera) {
    nv12 = videoType(MFVideoFormat_NV12, s.chosen);
    h264 = videoType(MFVideoFormat_H264, s.chosen);
    if (h264) {
      h264->SetUINT32(MF_MT_AVG_BITRATE, VIDEO_BIT_RATE);
      h264->SetUINT32(MF_MT_MPEG2_PROFILE, PROFILE_MAIN);
      h264->SetUINT32(MF_MT_MPEG2_LEVEL, LEVEL41);
    }
    g.videoEncoder = videoEncoder(request, h264.Get(), nv12.Get());
  }
  if (microphone) {
    aac = audioType(MFAudioFormat_AAC);
    if (aac) {
      aac->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, AAC_CHANNELS);
      aac->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, AAC_BYTES_PER_SECOND);
    }
    g.audioEncoder = audioEncoder(request, aac.Get(), s.microphoneType.Get());
  }
  bool encoders = (!camera || g.videoEncoder) && (!microphone || g.audioEncoder);
  if (!encoders) {
    // Only the preview runs; the microphone stays out of the graph.
    if (microphone) topology->RemoveNode(microphone);
    buildVideoPreview(request, g, topology, s);
    return;
  }
  g.sink = mp4Sink(request, camera ? h264.Get() : nullptr, microphone ? aac.Get() : nullptr);
  ComPtr<IMFTopologyNode> renderer = camera ? rendererNode(request.previewWindow) : nullptr;
  g.renderer = renderer != nullptr;
  if (camera) {
    g.converter = colourConverter(s.cameraType.Get(), nv12.Get());
    ComPtr<IMFTopologyNode> converter = transformNode(g.converter.Get());
    ComPtr<IMFTopologyNode> encoder = transformNode(g.videoEncoder.Get());
    ComPtr<IMFTopologyNode> out = g.sink ? streamSinkNode(g.sink.Get(), 0) : nullptr;
    add(topology, converter.Get());
    add(topology, out.Get());
    // Nothing is connected without the sink.
    if (g.sink) {
      connect(camera, 0, converter.Get());
      connect(encoder.Get(), 0, out.Get());
      branch(topology, converter.Get(), renderer.Get(), encoder.Get());
    } else {
      add(topology, renderer.Get());
      add(topology, encoder.Get());
    }
  }
  if (microphone) {
    ComPtr<IMFTopologyNode> encoder = transformNode(g.audioEncoder.Get());
    ComPtr<IMFTopologyNode> out = g.sink ? streamSinkNode(g.sink.Get(), camera ? 1 : 0) : nullptr;
    add(topology, encoder.Get());
    add(topology, out.Get());
    if (g.sink) {
      connect(microphone, 0, encoder.Get());
      connect(encoder.Get(), 0, out.Get());
    }
  }
}

}  // namespace

Graph buildTopology(const PipelineRequest& request) {
  Graph g;
  ComPtr<IMFTopology> topology;
  if (FAILED(MFCreateTopology(&topology))) return g;
  topology->SetUINT32(TOPOLOGY_DXVA_MODE, DXVA_FULL_ACCELERATION);
  topology->SetUINT32(TOPOLOGY_HARDWARE_MODE, HARDWARE_ON);
  Sources sources;
  if (!addSources(request, g, topology.Get(), sources)) return g;
  switch (request.kind) {
    case PIPELINE_PHOTO_PREVIEW: buildPhotoPreview(request, g, topology.Get(), sources); break;
    case PIPELINE_VIDEO_PREVIEW: buildVideoPreview(request, g, topology.Get(), sources); break;
    case PIPELINE_RECORDING: buildRecording(request, g, topology.Get(), sources); break;
  }
  g.topology = std::move(topology);
  return g;
}

}  // namespace tav::platform::mf
