// The capture window's states, toolbar and commands, without the window:
// each event moves the state and gives the steps the window and the
// pipeline must then take, in order. The platform's window code runs the
// steps; nothing here touches a window or a media framework.
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "services/capture/capture_choice.h"

namespace tav::capture {

enum ToolbarCommand : int {
  CMD_RECORD = 1,
  CMD_STOP_RECORDING = 2,
  CMD_TAKE_PHOTO = 3,
  CMD_SETTINGS = 4,
  CMD_CLOSE = 5,
};

enum PipelineKind : int {
  PIPELINE_PHOTO_PREVIEW = 1,
  PIPELINE_VIDEO_PREVIEW = 2,
  PIPELINE_RECORDING = 3,
};

enum WindowState : int {
  STATE_CLOSED,
  STATE_PHOTO_PREVIEW,
  STATE_VIDEO_PREVIEW,
  STATE_RECORDING,
  STATE_SETTINGS,
};

struct CaptureWindow {
  WindowState state = STATE_CLOSED;
  CaptureMode mode = MODE_PHOTO;
};

enum CaptureStep : int {
  STEP_NONE = 0,
  // Create the window over the main window's client area in the mode.
  STEP_OPEN_WINDOW,
  // Stop the pipeline (keep its elapsed time for the next step).
  STEP_STOP_PIPELINE,
  // Correct the duration of captureFilePath with the elapsed time.
  STEP_FIX_MOVIE_DURATION,
  // Show, hide, enable and disable the buttons as buttonState now says.
  STEP_UPDATE_TOOLBAR,
  STEP_START_PHOTO_PREVIEW,
  STEP_START_VIDEO_PREVIEW,
  // Names a new movie file first (nameCaptureFile).
  STEP_START_RECORDING,
  // Set photoRequested.
  STEP_REQUEST_PHOTO,
  // Show the settings dialog modally, then call settingsDialogEnded.
  STEP_SHOW_SETTINGS,
  STEP_DESTROY_WINDOW,
  // sendCaptureResult.
  STEP_SEND_RESULT,
};

inline constexpr std::size_t MAX_STEPS = 4;
struct StepList {
  std::array<CaptureStep, MAX_STEPS> steps{};
  std::size_t size() const {
    std::size_t n = 0;
    while (n < MAX_STEPS && steps[n] != STEP_NONE) ++n;
    return n;
  }
  const CaptureStep* begin() const { return steps.data(); }
  const CaptureStep* end() const { return steps.data() + size(); }
};

// A photo or video request. With the window closed it opens in the mode
// and the mode's preview starts. A request while the window is open
// changes nothing here (the caller has replaced the waiting request): no
// second window over the first.
StepList requestCapture(CaptureWindow& window, CaptureMode mode);
// A toolbar command, or the preview area's right button (CMD_SETTINGS).
// A command the current state does not offer does nothing: recording
// leaves only by stopping or closing.
StepList runCommand(CaptureWindow& window, ToolbarCommand command);
// The settings dialog has ended: the mode's preview starts again.
StepList settingsDialogEnded(CaptureWindow& window);
// The window is being destroyed, by its close command or with the main
// window: a pipeline still running stops (a recording stays uncorrected)
// and the waiting request is answered.
StepList windowDestroyed(CaptureWindow& window);

// The toolbar's buttons in order, by mode.
struct ToolbarButton {
  int image;  // index in the strip: record, stop, photo, settings, close
  ToolbarCommand command;
  bool hiddenAtFirst;
};
std::span<const ToolbarButton> toolbarButtons(CaptureMode mode);

struct ButtonState {
  bool shown;
  bool enabled;
  friend bool operator==(const ButtonState&, const ButtonState&) = default;
};
// Nothing when the window's mode has no such button.
std::optional<ButtonState> buttonState(const CaptureWindow& window, ToolbarCommand command);

// Placement of the preview area and the toolbar in a window of width W
// and height H: the toolbar 32 pixels wide at the right edge, 2 pixels
// above the top; the preview gets the rest (0 when W is 32 or less).
struct Rect {
  int x, y, width, height;
  friend bool operator==(const Rect&, const Rect&) = default;
};
struct CaptureLayout {
  Rect preview, toolbar;
};
CaptureLayout captureLayout(int width, int height);
inline constexpr int TOOLBAR_WIDTH = 32;

}  // namespace tav::capture
