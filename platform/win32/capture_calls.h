// The Media Foundation calls that decide what the capture backend finds on
// the machine: the capture devices, the encoders, the aggregate of camera
// and microphone and the media session. A build with
// TAVRINE_FAULT_INJECTION (tests only) reads them from a table that a test
// may change, to offer a camera of its own or an encoder list; other
// builds call Media Foundation directly and the table does not exist.
#pragma once
#include <windows.h>
// clang-format off
#include <mfapi.h>
#include <mfidl.h>
// clang-format on

namespace tav::platform::media {

// Media Foundation is missing from some editions of Windows. Its two
// libraries are bound when first called (platform/capture.cmake), so the
// program starts without them, and every way into the framework starts
// it through this: false, and no call made, when they are absent (they
// are looked for once) or the framework does not start.
bool startFramework();

struct Calls {
  HRESULT(WINAPI* enumDeviceSources)(IMFAttributes*, IMFActivate***, UINT32*);
  HRESULT(WINAPI* enumTransforms)
  (GUID, UINT32, const MFT_REGISTER_TYPE_INFO*, const MFT_REGISTER_TYPE_INFO*, IMFActivate***,
   UINT32*);
  HRESULT(WINAPI* createAggregateSource)(IMFCollection*, IMFMediaSource**);
  HRESULT(WINAPI* createMediaSession)(IMFAttributes*, IMFMediaSession**);
};

#ifdef TAVRINE_FAULT_INJECTION
// The table in use; a test changes entries and puts back `systemCalls()`.
Calls& calls();
const Calls& systemCalls();
#define TAVRINE_MF(name, real) (::tav::platform::media::calls().name)
#else
#define TAVRINE_MF(name, real) (real)
#endif

inline HRESULT enumDeviceSources(IMFAttributes* attributes, IMFActivate*** devices, UINT32* count) {
  return TAVRINE_MF(enumDeviceSources, ::MFEnumDeviceSources)(attributes, devices, count);
}
inline HRESULT enumTransforms(GUID category, UINT32 flags, const MFT_REGISTER_TYPE_INFO* input,
                              const MFT_REGISTER_TYPE_INFO* output, IMFActivate*** activates,
                              UINT32* count) {
  return TAVRINE_MF(enumTransforms, ::MFTEnumEx)(category, flags, input, output, activates, count);
}
inline HRESULT createAggregateSource(IMFCollection* sources, IMFMediaSource** aggregate) {
  return TAVRINE_MF(createAggregateSource, ::MFCreateAggregateSource)(sources, aggregate);
}
inline HRESULT createMediaSession(IMFAttributes* configuration, IMFMediaSession** session) {
  return TAVRINE_MF(createMediaSession, ::MFCreateMediaSession)(configuration, session);
}

#undef TAVRINE_MF

}  // namespace tav::platform::media
