// Cameras and microphones: the devices Media Foundation lists for the
// kind, in its order, each with its friendly name and, for cameras, the
// native types of the first selected video stream. Listing a camera's
// formats opens it for a moment.
#include <objbase.h>

#include "platform/win32/capture_calls.h"
#include "platform/win32/capture_mf.h"
#include "text/wide.h"

namespace tav::platform {

namespace mf {

ComPtr<IMFMediaSource> openSource(const CaptureSource& device) {
  ComPtr<IMFMediaSource> source;
  if (!device.activate || FAILED(device.activate->ActivateObject(IID_PPV_ARGS(&source))))
    return nullptr;
  return source;
}

void closeSource(const CaptureSource& device, IMFMediaSource* source) {
  if (source) source->Shutdown();
  // Detached, the activation object makes a new source at its next
  // activation; one that cannot detach is shut down instead.
  if (device.activate && FAILED(device.activate->DetachObject())) device.activate->ShutdownObject();
}

Stream firstStream(IMFPresentationDescriptor* descriptor, REFGUID majorType) {
  DWORD count = 0;
  if (!descriptor || FAILED(descriptor->GetStreamDescriptorCount(&count))) return {};
  for (DWORD i = 0; i < count; ++i) {
    BOOL selected = FALSE;
    Stream s;
    if (FAILED(descriptor->GetStreamDescriptorByIndex(i, &selected, &s.descriptor)) || !selected)
      continue;
    GUID major = GUID_NULL;
    if (FAILED(s.descriptor->GetMediaTypeHandler(&s.handler)) ||
        FAILED(s.handler->GetMajorType(&major)) || major != majorType)
      continue;
    return s;
  }
  return {};
}

}  // namespace mf

namespace {

// Media Foundation frees what it hands out with CoTaskMemFree.
struct ActivateList {
  IMFActivate** items = nullptr;
  UINT32 count = 0;
  ActivateList() = default;
  ActivateList(const ActivateList&) = delete;
  ActivateList& operator=(const ActivateList&) = delete;
  ~ActivateList() {
    for (UINT32 i = 0; i < count; ++i)
      if (items[i]) items[i]->Release();
    CoTaskMemFree(items);
  }
};

std::u16string friendlyName(IMFActivate* activate) {
  wchar_t* text = nullptr;
  UINT32 length = 0;
  if (FAILED(activate->GetAllocatedString(MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME, &text, &length)))
    return {};
  std::u16string name = text::fromWide(text, length);
  CoTaskMemFree(text);
  return name;
}

std::vector<NativeFormat> formatsOf(const CaptureSource& device) {
  std::vector<NativeFormat> out;
  ComPtr<IMFMediaSource> source = mf::openSource(device);
  if (!source) return out;
  ComPtr<IMFPresentationDescriptor> descriptor;
  if (SUCCEEDED(source->CreatePresentationDescriptor(&descriptor))) {
    mf::Stream stream = mf::firstStream(descriptor.Get(), MFMediaType_Video);
    DWORD count = 0;
    if (stream.handler && SUCCEEDED(stream.handler->GetMediaTypeCount(&count))) {
      for (DWORD i = 0; i < count; ++i) {
        ComPtr<IMFMediaType> type;
        if (SUCCEEDED(stream.handler->GetMediaTypeByIndex(i, &type)))
          out.push_back(mf::nativeFormatOf(type.Get(), i));
      }
    }
  }
  mf::closeSource(device, source.Get());
  return out;
}

}  // namespace

std::vector<CaptureDevice> listCaptureDevices(DeviceKind kind) {
  std::vector<CaptureDevice> out;
  // Device enumeration needs the framework running on this thread's
  // behalf; the pipeline's own start and stop pair separately.
  if (!media::startFramework()) return out;
  ComPtr<IMFAttributes> attributes;
  ActivateList devices;
  if (SUCCEEDED(MFCreateAttributes(&attributes, 1)) &&
      SUCCEEDED(attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE,
                                    kind == DeviceKind::VIDEO
                                        ? MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID
                                        : MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_AUDCAP_GUID)) &&
      FAILED(media::enumDeviceSources(attributes.Get(), &devices.items, &devices.count)))
    devices.count = 0;
  for (UINT32 i = 0; i < devices.count && devices.items; ++i) {
    if (!devices.items[i]) continue;
    CaptureDevice d;
    d.name = friendlyName(devices.items[i]);
    d.source = std::make_shared<CaptureSource>();
    d.source->activate = devices.items[i];
    if (kind == DeviceKind::VIDEO) d.formats = formatsOf(*d.source);
    out.push_back(std::move(d));
  }
  MFShutdown();
  return out;
}

}  // namespace tav::platform
