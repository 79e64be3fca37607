#include "platform/win32/capture_calls.h"

#ifdef TAVRINE_FAULT_INJECTION
namespace tav::platform::media {

namespace {

// const, not constexpr: a DLL import's address is no constant expression.
const Calls SYSTEM{::MFEnumDeviceSources, ::MFTEnumEx, ::MFCreateAggregateSource,
                   ::MFCreateMediaSession};
Calls g_calls = SYSTEM;

}  // namespace

Calls& calls() { return g_calls; }
const Calls& systemCalls() { return SYSTEM; }

}  // namespace tav::platform::media
#endif
