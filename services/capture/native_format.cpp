#include "services/capture/native_format.h"

#include "text/utf.h"

namespace tav::capture {

CaptureFormat coreFormat(const platform::NativeFormat& f) {
  CaptureFormat out;
  out.width = f.width;
  out.height = f.height;
  out.rateNumerator = f.rateNumerator;
  out.rateDenominator = f.rateDenominator;
  out.subtype = subtypeNamed(text::utf8ToUtf16(f.subtype)).value_or(VideoSubtype{});
  out.progressive = !f.interlaced;
  return out;
}

}  // namespace tav::capture
