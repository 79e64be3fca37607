// H.264 and AAC encoders. The list is taken with synchronous,
// asynchronous and hardware transforms, sorted and filtered by the
// framework (hardware first); when that lists nothing, once more without
// hardware ones. An encoder's id is its class identifier, or for a
// hardware transform without one its hardware URL.
#include <objbase.h>

#include <vector>

#include "platform/win32/capture_calls.h"
#include "platform/win32/capture_mf.h"
#include "text/utf.h"
#include "text/wide.h"

namespace tav::platform {

namespace {

constexpr UINT32 WITH_HARDWARE = MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_ASYNCMFT |
                                 MFT_ENUM_FLAG_HARDWARE | MFT_ENUM_FLAG_SORTANDFILTER;
constexpr UINT32 SOFTWARE_ONLY = MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_ASYNCMFT |
                                 MFT_ENUM_FLAG_SORTANDFILTER;
static_assert(WITH_HARDWARE == 0x47 && SOFTWARE_ONLY == 0x43);

std::u16string stringOf(IMFAttributes* a, REFGUID key) {
  wchar_t* text = nullptr;
  UINT32 length = 0;
  if (FAILED(a->GetAllocatedString(key, &text, &length))) return {};
  std::u16string s = text::fromWide(text, length);
  CoTaskMemFree(text);
  return s;
}

std::string idOf(IMFActivate* a) {
  GUID clsid = GUID_NULL;
  if (SUCCEEDED(a->GetGUID(MFT_TRANSFORM_CLSID_Attribute, &clsid))) {
    wchar_t text[40];
    if (StringFromGUID2(clsid, text, 40) > 0) return text::utf16ToUtf8(text::fromWide(text));
  }
  return text::utf16ToUtf8(stringOf(a, MFT_ENUM_HARDWARE_URL_Attribute));
}

bool isHardware(IMFActivate* a) {
  UINT32 flags = 0;
  UINT32 length = 0;
  return (SUCCEEDED(a->GetUINT32(MF_TRANSFORM_FLAGS_Attribute, &flags)) &&
          (flags & MFT_ENUM_FLAG_HARDWARE) != 0) ||
         SUCCEEDED(a->GetStringLength(MFT_ENUM_HARDWARE_URL_Attribute, &length));
}

std::vector<ComPtr<IMFActivate>> enumerate(EncoderKind kind, UINT32 flags) {
  MFT_REGISTER_TYPE_INFO output = kind == EncoderKind::H264
                                      ? MFT_REGISTER_TYPE_INFO{MFMediaType_Video,
                                                               MFVideoFormat_H264}
                                      : MFT_REGISTER_TYPE_INFO{MFMediaType_Audio,
                                                               MFAudioFormat_AAC};
  GUID category = kind == EncoderKind::H264 ? MFT_CATEGORY_VIDEO_ENCODER
                                            : MFT_CATEGORY_AUDIO_ENCODER;
  IMFActivate** items = nullptr;
  UINT32 count = 0;
  std::vector<ComPtr<IMFActivate>> out;
  if (FAILED(media::enumTransforms(category, flags, nullptr, &output, &items, &count))) return out;
  for (UINT32 i = 0; i < count && items; ++i) {
    // Taken over without a reference of its own (mingw-w64's Attach adds one).
    if (items[i]) *out.emplace_back().GetAddressOf() = items[i];
  }
  CoTaskMemFree(items);
  return out;
}

// Listing and activating need the framework started; both may run while
// no pipeline holds it.
struct Started {
  bool ok = media::startFramework();
  Started() = default;
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  ~Started() {
    if (ok) MFShutdown();
  }
};

}  // namespace

std::vector<EncoderInfo> listEncoders(EncoderKind kind) {
  std::vector<EncoderInfo> out;
  Started framework;
  if (!framework.ok) return out;
  std::vector<ComPtr<IMFActivate>> found = enumerate(kind, WITH_HARDWARE);
  if (found.empty()) found = enumerate(kind, SOFTWARE_ONLY);
  for (const ComPtr<IMFActivate>& a : found)
    out.push_back(
        {stringOf(a.Get(), MFT_FRIENDLY_NAME_Attribute), idOf(a.Get()), isHardware(a.Get())});
  return out;
}

namespace mf {

ComPtr<IMFTransform> activateEncoder(EncoderKind kind, const std::string& id) {
  for (UINT32 flags : {WITH_HARDWARE, SOFTWARE_ONLY}) {
    std::vector<ComPtr<IMFActivate>> found = enumerate(kind, flags);
    if (found.empty()) continue;
    IMFActivate* picked = found.front().Get();
    for (const ComPtr<IMFActivate>& a : found)
      if (!id.empty() && idOf(a.Get()) == id) picked = a.Get();
    ComPtr<IMFTransform> transform;
    if (SUCCEEDED(picked->ActivateObject(IID_PPV_ARGS(&transform)))) return transform;
  }
  return nullptr;
}

}  // namespace mf
}  // namespace tav::platform
