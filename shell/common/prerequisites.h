// What the machine must offer before the host starts.
#pragma once

namespace tav::shell {

// Exit codes of start-up.
inline constexpr int kExitOldSystem = 61;
inline constexpr int kExitOldBrowser = 90;
inline constexpr int kExitNoDisplay = 30;

inline constexpr int kMinWebKitMajor = 2;
inline constexpr int kMinWebKitMinor = 40;

inline constexpr bool webKitVersionSupported(int major, int minor) {
  return major > kMinWebKitMajor || (major == kMinWebKitMajor && minor >= kMinWebKitMinor);
}

inline constexpr const char* kPrerequisitesCaption = "Missing Prerequisites";
inline constexpr const char* kOldWebKitMessage = "This program requires WebKitGTK 2.40 or newer";

// The main window's designed client area and its smallest client area.
inline constexpr int kClientWidth = 1024;
inline constexpr int kClientHeight = 768;
inline constexpr int kMinClientWidth = 500;
inline constexpr int kMinClientHeight = 240;

}  // namespace tav::shell
