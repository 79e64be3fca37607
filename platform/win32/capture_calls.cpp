#include "platform/win32/capture_calls.h"

#include <string>

#include "platform/win32/capture_mf.h"

namespace tav::platform::media {

namespace {

// From the system folder only, by full path; loaded once and kept, as the
// bound calls need them for the rest of the run.
bool librariesPresent() {
  static const bool present = [] {
    wchar_t folder[MAX_PATH];
    UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    for (const wchar_t* name : {L"\\mfplat.dll", L"\\mf.dll"})
      if (!LoadLibraryW((std::wstring(folder, n) + name).c_str())) return false;
    return true;
  }();
  return present;
}

}  // namespace

bool startFramework() {
  return librariesPresent() && SUCCEEDED(MFStartup(mf::VERSION, MFSTARTUP_LITE));
}

}  // namespace tav::platform::media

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
