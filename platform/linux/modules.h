// The heavy backends of the Linux flavour (GTK dialogs, libcurl, GStreamer
// with libjpeg, GIO's media types) are shared modules the program loads the first time a
// service needs one, so that start-up links only GLib and SQLite. Each
// module is a folder under platform/linux/ and gives one table of
// functions; the platform's own headers stay as they are, and the files
// that implement them here (ui_calls.cpp, http_calls.cpp,
// capture_calls.cpp, mime_calls.cpp) call through the table. A module that cannot be
// loaded gives the answer of a failing backend and is logged
// (TAVRINE_LOG=1).
//
// Where a module is looked for, first match wins: <exe>/tavrine-modules
// (an application's private folder), <exe>/../lib/tavrine/modules (the
// host's package, and the build tree, whose programs sit one folder
// below it), then the folders the dynamic loader searches for the
// program's own libraries (the build tree's tests: their run path).
#pragma once
#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/capture.h"
#include "platform/capture_dialog.h"
#include "platform/capture_window.h"
#include "platform/dialog.h"
#include "platform/http.h"
#include "platform/syscalls.h"

namespace tav::platform::modules {

// Changes whenever a table below changes: a module of another build is
// refused rather than called with the wrong layout.
inline constexpr int ABI = 2;

// What the program hands a module when loading it.
struct Host {
  // The fault-injection table the module's sys:: calls read (test builds);
  // null otherwise.
  sys::Calls* calls;
};

// Every module exports this one function: its table, or null when `abi`
// is not its own.
using Entry = const void* (*)(int abi, const Host* host);
inline constexpr const char ENTRY[] = "tavrine_module_entry";

// tavrine-gtk: dialogs.
struct Ui {
  std::optional<int> (*runModalDialog)(const DialogTemplate& dialog, void* owner);
  // The display's bell; false when no display is open.
  bool (*displayBeep)();
};

// tavrine-http: libcurl. The transfers of platform/http.h, each within
// the bounds it is given and ended early once `stop` is set.
struct HttpControl {
  HttpTimeouts timeouts;
  const std::atomic<bool>* stop;
};
struct Http {
  HttpOutcome (*download)(std::u16string_view url, std::span<char> buffer, HttpSink& sink,
                          const HttpControl& control);
  HttpOutcome (*post)(const HttpPostTarget& target, std::span<const std::u16string> headers,
                      std::uint64_t contentLength, HttpSource& body, std::span<char> buffer,
                      std::size_t answerLimit, std::string& answer, const HttpControl& control);
  // The transfer of one request (sys::curlTransfer), what the
  // fault-injection table starts with.
  CURLcode (*perform)(CURL* session);
};

// tavrine-mime: GIO and the shared MIME database.
struct Mime {
  std::optional<std::u16string> (*mediaTypeForExtension)(std::u16string_view extension);
};

// tavrine-capture: GStreamer, libjpeg and the capture windows (GTK).
struct Capture {
  std::vector<CaptureDevice> (*listCaptureDevices)(DeviceKind kind);
  std::vector<EncoderInfo> (*listEncoders)(EncoderKind kind);
  bool (*startPipeline)(const PipelineRequest& request);
  int64_t (*stopPipeline)();
  bool (*pipelineHeld)();
  bool (*recordingFileMade)();
  void (*resizePreview)(int width, int height);
  void (*requestPhoto)();
  bool (*photoRequested)();
  void (*previewFrameRelease)(PreviewFrame* frame);
  // Raw, for the program to wrap: the handle's release is the program's.
  PreviewFrame* (*latestPreviewFrame)();
  PreviewPixels (*previewPixels)(const PreviewFrame& frame);
  bool (*writeJpegFile)(const std::u16string& path, uint32_t width, uint32_t height,
                        const uint8_t* firstRow, ptrdiff_t stride, int quality);
  std::optional<int> (*runCaptureSettingsDialog)(void* owner, const CaptureDialogContent& content,
                                                 const CaptureDialogRules& rules);
  bool (*openCaptureWindow)(void* mainWindow, std::span<const CaptureToolButton> buttons,
                            int settingsCommand, const CaptureWindowEvents& events);
  bool (*captureWindowOpen)();
  void (*setCaptureButton)(int command, bool shown, bool enabled);
  void (*fitCaptureWindow)(int width, int height);
  void (*destroyCaptureWindow)();
  void* (*capturePreviewArea)();
  void* (*captureWindowOwner)();
  void (*capturePreviewArrived)(void* context);
};

// The table of a module, loading it on the first call (from any thread);
// null when it cannot be loaded, then and on every later call.
const Ui* ui();
const Http* http();
const Capture* capture();
const Mime* mime();

// The table only when the module is loaded already: for questions a module
// that never ran answers with "nothing" (is a pipeline held?).
const Capture* captureIfLoaded();
// The dialog module when it is loaded or costs next to nothing because
// GTK is in the process already (the host); null otherwise.
const Ui* uiIfCheap();

}  // namespace tav::platform::modules
