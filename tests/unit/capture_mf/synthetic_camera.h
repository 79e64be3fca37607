// A camera of the tests' own for the Media Foundation backend: a media
// source with one video stream whose native types the test chooses,
// producing frames of a known picture on request (top half bright, bottom
// half dark, so a flipped picture shows), and an activation object for it
// with a friendly name, as MFEnumDeviceSources would hand out.
#pragma once
#include <windows.h>
// clang-format off
#include <mfapi.h>
#include <mfidl.h>
#include <mferror.h>
// clang-format on
#include <wrl/client.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tav::test {

using Microsoft::WRL::ComPtr;

struct SyntheticType {
  GUID subtype = MFVideoFormat_RGB24;
  uint32_t width = 64;
  uint32_t height = 48;
  uint32_t rateNumerator = 30;
  uint32_t rateDenominator = 1;
  // MF_MT_DEFAULT_STRIDE, or none when 0; negative: rows stored bottom-up.
  int32_t stride = 0;
  UINT32 interlace = MFVideoInterlace_Progressive;
};

// Bytes of one frame of the type (rows of RGB types padded to 4 bytes).
size_t frameBytes(const SyntheticType& type);
// The picture's brightness at a row: 200 in the top half, 40 below.
inline uint8_t patternLevel(uint32_t row, uint32_t height) { return row < height / 2 ? 200 : 40; }

struct CameraCounters {
  std::atomic<int> alive{0};     // sources not yet destroyed
  std::atomic<int> shutDown{0};  // Shutdown calls
  std::atomic<int> samples{0};   // frames delivered
};
CameraCounters& cameraCounters();

// The activation object of a camera with these native types.
ComPtr<IMFActivate> makeSyntheticCamera(const std::wstring& name, std::vector<SyntheticType> types);

}  // namespace tav::test
