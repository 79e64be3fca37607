// A camera's format as the platform lists it, in the core's terms.
#pragma once
#include "platform/capture.h"
#include "services/capture/capture_format.h"

namespace tav::capture {

// A pixel format name outside the subtype table gets no identifier and is
// described as "<unknown>".
CaptureFormat coreFormat(const platform::NativeFormat& f);

}  // namespace tav::capture
