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
#include <type_traits>
#include <vector>

#include "platform/capture.h"
#include "platform/capture_dialog.h"
#include "platform/capture_window.h"
#include "platform/dialog.h"
#include "platform/http.h"
#include "platform/syscalls.h"

namespace tav::platform {
namespace curl {
struct Calls;  // the HTTP module's libcurl calls (platform/linux/http/curl_calls.h)
}  // namespace curl
}  // namespace tav::platform

namespace tav::platform::modules {

// What the program hands a module when loading it.
struct Host {
  // The fault-injection table the module's sys:: calls read (test builds);
  // null otherwise.
  sys::Calls* calls;
};

// Every module exports its build's identifier (the build folder's, set
// when it is configured) and one function: its table. The tables carry
// the standard library's types, so a module is only taken from the build
// that made the program; the identifier is read before anything of the
// module is called.
inline constexpr const char BUILD[] = "tavrine_module_build";
using Entry = const void* (*)(const Host* host);
inline constexpr const char ENTRY[] = "tavrine_module_entry";

// Each module's functions, one row each: the name, the result, the
// parameters and the arguments that pass them on, and how the program's
// forwarder of the same name reaches the module:
//   load    the first call loads it; without it the call answers Result{};
//   loaded  only a module that is loaded already is asked: before it ran
//           there is nothing to report or to end (Result{} again);
//   own     the program's side is written by hand (or there is none).
// The table's fields, the module's table and the forwarders all follow
// from the rows (TAVRINE_MODULE_SLOT, TAVRINE_MODULE_FILL,
// TAVRINE_MODULE_FORWARD), so they cannot disagree on an order.

// tavrine-gtk: dialogs. displayBeep: the display's bell; false when no
// display is open.
#define TAVRINE_UI_FUNCTIONS(X)                                                      \
  X(runModalDialog, std::optional<int>, (const DialogTemplate& dialog, void* owner), \
    (dialog, owner), load)                                                           \
  X(displayBeep, bool, (), (), own)

// tavrine-http: libcurl. The transfers of platform/http.h, each within
// the bounds it is given and ended early once `stop` is set; the program
// runs them beside its main loop. Test builds reach the module's libcurl
// calls too, to make a transfer fail on cue.
struct HttpControl {
  HttpTimeouts timeouts;
  const std::atomic<bool>* stop;
};
#ifdef TAVRINE_FAULT_INJECTION
#define TAVRINE_HTTP_FAULT_FUNCTIONS(X)   \
  X(curlCalls, curl::Calls&, (), (), own) \
  X(curlSystemCalls, const curl::Calls&, (), (), own)
#else
#define TAVRINE_HTTP_FAULT_FUNCTIONS(X)
#endif
#define TAVRINE_HTTP_FUNCTIONS(X)                                                      \
  X(curlDownload, HttpOutcome,                                                         \
    (std::u16string_view url, std::span<char> buffer, HttpSink & sink,                 \
     const HttpControl& control),                                                      \
    (url, buffer, sink, control), own)                                                 \
  X(curlPost, HttpOutcome,                                                             \
    (const HttpPostTarget& target, std::span<const std::u16string> headers,            \
     std::uint64_t contentLength, HttpSource& body, std::span<char> buffer,            \
     std::size_t answerLimit, std::string& answer, const HttpControl& control),        \
    (target, headers, contentLength, body, buffer, answerLimit, answer, control), own) \
  TAVRINE_HTTP_FAULT_FUNCTIONS(X)

// tavrine-mime: GIO and the shared MIME database.
#define TAVRINE_MIME_FUNCTIONS(X)                                                          \
  X(mediaTypeForExtension, std::optional<std::u16string>, (std::u16string_view extension), \
    (extension), load)

// tavrine-capture: GStreamer, libjpeg and the capture windows (GTK).
// takeLatestPreviewFrame is latestPreviewFrame's frame, raw, for the
// program to wrap: the handle's release is the program's.
#define TAVRINE_CAPTURE_FUNCTIONS(X)                                                            \
  X(listCaptureDevices, std::vector<CaptureDevice>, (DeviceKind kind), (kind), load)            \
  X(listEncoders, std::vector<EncoderInfo>, (EncoderKind kind), (kind), load)                   \
  X(startPipeline, bool, (const PipelineRequest& request), (request), load)                     \
  X(stopPipeline, int64_t, (), (), loaded)                                                      \
  X(pipelineHeld, bool, (), (), loaded)                                                         \
  X(recordingFileMade, bool, (), (), loaded)                                                    \
  X(resizePreview, void, (int width, int height), (width, height), loaded)                      \
  X(requestPhoto, void, (), (), load)                                                           \
  X(photoRequested, bool, (), (), loaded)                                                       \
  X(previewFrameRelease, void, (PreviewFrame * frame), (frame), own)                            \
  X(takeLatestPreviewFrame, PreviewFrame*, (), (), own)                                         \
  X(previewPixels, PreviewPixels, (const PreviewFrame& frame), (frame), loaded)                 \
  X(writeJpegFile, bool,                                                                        \
    (const std::u16string& path, uint32_t width, uint32_t height, const uint8_t* firstRow,      \
     ptrdiff_t stride, int quality),                                                            \
    (path, width, height, firstRow, stride, quality), load)                                     \
  X(runCaptureSettingsDialog, std::optional<int>,                                               \
    (void* owner, const CaptureDialogContent& content, const CaptureDialogRules& rules),        \
    (owner, content, rules), load)                                                              \
  X(openCaptureWindow, bool,                                                                    \
    (void* mainWindow, std::span<const CaptureToolButton> buttons, int settingsCommand,         \
     const CaptureWindowEvents& events),                                                        \
    (mainWindow, buttons, settingsCommand, events), load)                                       \
  X(captureWindowOpen, bool, (), (), loaded)                                                    \
  X(setCaptureButton, void, (int command, bool shown, bool enabled), (command, shown, enabled), \
    loaded)                                                                                     \
  X(fitCaptureWindow, void, (int width, int height), (width, height), loaded)                   \
  X(destroyCaptureWindow, void, (), (), loaded)                                                 \
  X(capturePreviewArea, void*, (), (), loaded)                                                  \
  X(captureWindowOwner, void*, (), (), loaded)                                                  \
  X(capturePreviewArrived, void, (void* context), (context), loaded)

// A table's field for a row. (The name and the parameter list take no
// parentheses of their own.)
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define TAVRINE_MODULE_SLOT(name, Result, params, args, reach) Result(*name) params;

struct Ui {
  TAVRINE_UI_FUNCTIONS(TAVRINE_MODULE_SLOT)
};
struct Http {
  TAVRINE_HTTP_FUNCTIONS(TAVRINE_MODULE_SLOT)
};
struct Mime {
  TAVRINE_MIME_FUNCTIONS(TAVRINE_MODULE_SLOT)
};
struct Capture {
  TAVRINE_CAPTURE_FUNCTIONS(TAVRINE_MODULE_SLOT)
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

// What a forwarder answers when the module is not there.
template <class Result>
Result none() {
  if constexpr (!std::is_void_v<Result>) return Result{};
}

}  // namespace tav::platform::modules

// The program's forwarder of a row, for a module whose tables are
// reached through modules::<module>() and modules::<module>IfLoaded().
#define TAVRINE_MODULE_FORWARD(module, name, Result, params, args, reach) \
  TAVRINE_MODULE_FORWARD_##reach(module, name, Result, params, args)
#define TAVRINE_MODULE_FORWARD_load(module, name, Result, params, args)         \
  Result name params {                                                          \
    const auto* table = ::tav::platform::modules::module();                     \
    return table ? table->name args : ::tav::platform::modules::none<Result>(); \
  }
#define TAVRINE_MODULE_FORWARD_loaded(module, name, Result, params, args) \
  TAVRINE_MODULE_FORWARD_load(module##IfLoaded, name, Result, params, args)
#define TAVRINE_MODULE_FORWARD_own(module, name, Result, params, args)
