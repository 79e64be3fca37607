// The parts of the Media Foundation capture backend, shared by the files
// that list devices and encoders, build the topology, run the media
// session and grab photo frames.
#pragma once
#include <windows.h>
// clang-format off
#include <mfapi.h>
#include <mfidl.h>
#include <mferror.h>
#include <mftransform.h>
// clang-format on
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/capture.h"

// What mingw-w64 does not declare.
#ifndef __IMFSampleGrabberSinkCallback2_INTERFACE_DEFINED__
MIDL_INTERFACE("ca86aa50-c46e-429e-ab27-16d6ac6844cb")
IMFSampleGrabberSinkCallback2 : public IMFSampleGrabberSinkCallback {
  virtual HRESULT STDMETHODCALLTYPE OnProcessSampleEx(REFGUID majorType, DWORD flags, LONGLONG time,
                                                      LONGLONG duration, const BYTE* bytes,
                                                      DWORD size, IMFAttributes* attributes) = 0;
};
__CRT_UUID_DECL(IMFSampleGrabberSinkCallback2, 0xca86aa50, 0xc46e, 0x429e, 0xab, 0x27, 0x16, 0xd6,
                0xac, 0x68, 0x44, 0xcb)
#endif

namespace tav::platform {

using Microsoft::WRL::ComPtr;

// A capture device: its activation object, which opens it as a media
// source.
struct CaptureSource {
  ComPtr<IMFActivate> activate;
};

namespace mf {

// Topology attributes mingw-w64 does not define.
inline constexpr GUID TOPOLOGY_DXVA_MODE = {
    0x1e8d34f6, 0xf5ab, 0x4e23, {0xbb, 0x88, 0x87, 0x4a, 0xa3, 0xa1, 0xa7, 0x4d}};
inline constexpr GUID TOPOLOGY_HARDWARE_MODE = {
    0xd2d362fd, 0x4e4f, 0x4191, {0xa5, 0x79, 0xc6, 0x18, 0xb6, 0x67, 0x06, 0xaf}};

// MFStartup's version argument (MF_VERSION of the Windows 7 headers).
inline constexpr ULONG VERSION = 0x20070;

// The media source of a device, or null.
ComPtr<IMFMediaSource> openSource(const CaptureSource& device);
// Shuts a device opened by openSource down again.
void closeSource(const CaptureSource& device, IMFMediaSource* source);

// The first selected stream of a major type in a presentation descriptor.
struct Stream {
  ComPtr<IMFStreamDescriptor> descriptor;
  ComPtr<IMFMediaTypeHandler> handler;
};
Stream firstStream(IMFPresentationDescriptor* descriptor, REFGUID majorType);

// One native type as a NativeFormat; platformFormat holds its index.
NativeFormat nativeFormatOf(IMFMediaType* type, DWORD index);
// The default stride attribute, else the stride rule for the subtype and
// width; 0 when neither gives one.
int32_t defaultStrideOf(IMFMediaType* type);

// The transform of an encoder id from listEncoders (the first of the kind
// when the id is empty or not listed), or null.
ComPtr<IMFTransform> activateEncoder(EncoderKind kind, const std::string& id);

// The photo frames' callback for a photo preview of `request` whose
// camera delivers `width` × `height`.
IMFSampleGrabberSinkCallback2* frameGrabber(const PipelineRequest& request, uint32_t width,
                                            uint32_t height);
// A callback that takes frames and keeps nothing, for a preview without a
// window; it leaves photo requests alone.
IMFSampleGrabberSinkCallback2* discardingGrabber();

// What a built topology holds; the control thread releases it at teardown.
struct Graph {
  ComPtr<IMFTopology> topology;
  ComPtr<IMFMediaSource> aggregate;
  ComPtr<IMFMediaSource> videoSource;
  ComPtr<IMFMediaSource> audioSource;
  std::shared_ptr<CaptureSource> videoDevice;
  std::shared_ptr<CaptureSource> audioDevice;
  ComPtr<IMFTransform> converter;
  ComPtr<IMFTransform> videoEncoder;
  ComPtr<IMFTransform> audioEncoder;
  ComPtr<IMFMediaSink> sink;
  bool renderer = false;  // the topology holds a video renderer
};
// The topology of a request; no topology when no device could be opened.
Graph buildTopology(const PipelineRequest& request);

}  // namespace mf
}  // namespace tav::platform
