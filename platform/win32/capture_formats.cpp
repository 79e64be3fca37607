// A camera's native type as a NativeFormat: frame size and rate, the
// subtype's name from the subtype table, the interlace mode (only 2 is
// progressive) and the default stride. The type's index in the stream's
// list is its platform text: the pipeline asks the stream for that type.
#include <bit>
#include <string>

#include "platform/video_subtypes.h"
#include "platform/win32/capture_mf.h"
#include "text/utf.h"

namespace tav::platform::mf {

int32_t defaultStrideOf(IMFMediaType* type) {
  UINT32 stride = 0;
  if (SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)))
    return static_cast<int32_t>(stride);
  GUID subtype = GUID_NULL;
  UINT32 width = 0, height = 0;
  LONG computed = 0;
  if (FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype)) ||
      FAILED(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height)) ||
      FAILED(MFGetStrideForBitmapInfoHeader(subtype.Data1, width, &computed)))
    return 0;
  return computed;
}

NativeFormat nativeFormatOf(IMFMediaType* type, DWORD index) {
  NativeFormat f;
  MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &f.width, &f.height);
  UINT32 numerator = 0, denominator = 1;
  if (SUCCEEDED(MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &numerator, &denominator))) {
    f.rateNumerator = numerator;
    f.rateDenominator = denominator;
  }
  GUID subtype = GUID_NULL;
  type->GetGUID(MF_MT_SUBTYPE, &subtype);
  f.subtype = text::utf16ToUtf8(
      subtypeTableName(std::bit_cast<VideoSubtype>(subtype)).value_or(u"<unknown>"));
  f.interlaced = MFGetAttributeUINT32(type, MF_MT_INTERLACE_MODE, 0) !=
                 MFVideoInterlace_Progressive;
  f.defaultStride = defaultStrideOf(type);
  f.platformFormat = std::to_string(index);
  return f;
}

}  // namespace tav::platform::mf
