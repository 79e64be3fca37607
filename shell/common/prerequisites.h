// What the machine must offer before the host starts.
#pragma once

namespace tav::shell {

// Exit codes of start-up.
inline constexpr int EXIT_OLD_SYSTEM = 61;
inline constexpr int EXIT_OLD_BROWSER = 90;
inline constexpr int EXIT_NO_DISPLAY = 30;

inline constexpr int MIN_WEBKIT_MAJOR = 2;
inline constexpr int MIN_WEBKIT_MINOR = 40;

inline constexpr bool webKitVersionSupported(int major, int minor) {
  return major > MIN_WEBKIT_MAJOR || (major == MIN_WEBKIT_MAJOR && minor >= MIN_WEBKIT_MINOR);
}

inline constexpr const char* PREREQUISITES_CAPTION = "Missing Prerequisites";
inline constexpr const char* OLD_WEBKIT_MESSAGE = "This program requires WebKitGTK 2.40 or newer";

// The main window's designed client area and its smallest client area.
inline constexpr int CLIENT_WIDTH = 1024;
inline constexpr int CLIENT_HEIGHT = 768;
inline constexpr int MIN_CLIENT_WIDTH = 500;
inline constexpr int MIN_CLIENT_HEIGHT = 240;

}  // namespace tav::shell
