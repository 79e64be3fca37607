#include "services/capture/capture_window.h"

#include <utility>

namespace tav::capture {

namespace {

struct Transition {
  WindowState from;
  ToolbarCommand command;
  WindowState to;
  // Unused slots stay STEP_NONE, where StepList::size stops; stopping a recording uses all four.
  StepList steps;
};

// Every change that ends a pipeline stops it before anything else.
constexpr Transition TRANSITIONS[] = {
    {STATE_PHOTO_PREVIEW, CMD_TAKE_PHOTO, STATE_PHOTO_PREVIEW, {{STEP_REQUEST_PHOTO}}},
    {STATE_PHOTO_PREVIEW, CMD_SETTINGS, STATE_SETTINGS, {{STEP_STOP_PIPELINE, STEP_SHOW_SETTINGS}}},
    {STATE_PHOTO_PREVIEW, CMD_CLOSE, STATE_CLOSED, {{STEP_STOP_PIPELINE, STEP_DESTROY_WINDOW}}},
    {STATE_VIDEO_PREVIEW,
     CMD_RECORD,
     STATE_RECORDING,
     {{STEP_STOP_PIPELINE, STEP_UPDATE_TOOLBAR, STEP_START_RECORDING}}},
    {STATE_VIDEO_PREVIEW, CMD_SETTINGS, STATE_SETTINGS, {{STEP_STOP_PIPELINE, STEP_SHOW_SETTINGS}}},
    {STATE_VIDEO_PREVIEW, CMD_CLOSE, STATE_CLOSED, {{STEP_STOP_PIPELINE, STEP_DESTROY_WINDOW}}},
    {STATE_RECORDING,
     CMD_STOP_RECORDING,
     STATE_VIDEO_PREVIEW,
     {{STEP_STOP_PIPELINE, STEP_FIX_MOVIE_DURATION, STEP_UPDATE_TOOLBAR,
       STEP_START_VIDEO_PREVIEW}}},
    {STATE_RECORDING, CMD_CLOSE, STATE_CLOSED, {{STEP_STOP_PIPELINE, STEP_DESTROY_WINDOW}}},
};

constexpr ToolbarButton PHOTO_BUTTONS[] = {
    {2, CMD_TAKE_PHOTO, false}, {3, CMD_SETTINGS, false}, {4, CMD_CLOSE, false}};
constexpr ToolbarButton VIDEO_BUTTONS[] = {{0, CMD_RECORD, false},
                                           {1, CMD_STOP_RECORDING, true},
                                           {3, CMD_SETTINGS, false},
                                           {4, CMD_CLOSE, false}};

WindowState previewOf(CaptureMode mode) {
  return mode == MODE_VIDEO ? STATE_VIDEO_PREVIEW : STATE_PHOTO_PREVIEW;
}
CaptureStep startPreviewOf(CaptureMode mode) {
  return mode == MODE_VIDEO ? STEP_START_VIDEO_PREVIEW : STEP_START_PHOTO_PREVIEW;
}

}  // namespace

StepList requestCapture(CaptureWindow& w, CaptureMode mode) {
  // A video request during a photo preview leaves the mode alone, so the toolbar and the return
  // from settings still fit the open window.
  if (w.state != STATE_CLOSED) return {};
  w.mode = mode;
  w.state = previewOf(mode);
  return {{STEP_OPEN_WINDOW, startPreviewOf(mode)}};
}

StepList runCommand(CaptureWindow& w, ToolbarCommand command) {
  for (const Transition& t : TRANSITIONS) {
    if (t.from == w.state && t.command == command) {
      w.state = t.to;
      return t.steps;
    }
  }
  return {};
}

StepList settingsDialogEnded(CaptureWindow& w) {
  if (w.state != STATE_SETTINGS) return {};
  w.state = previewOf(w.mode);
  return {{startPreviewOf(w.mode)}};
}

StepList windowDestroyed(CaptureWindow& w) {
  // After a close command the state is already closed and that command's steps have stopped the
  // pipeline, so only the answer remains.
  WindowState was = std::exchange(w.state, STATE_CLOSED);
  // In Settings the pipeline is already stopped.
  if (was == STATE_CLOSED || was == STATE_SETTINGS) return {{STEP_SEND_RESULT}};
  return {{STEP_STOP_PIPELINE, STEP_SEND_RESULT}};
}

std::span<const ToolbarButton> toolbarButtons(CaptureMode mode) {
  if (mode == MODE_VIDEO) return VIDEO_BUTTONS;
  return PHOTO_BUTTONS;
}

std::optional<ButtonState> buttonState(const CaptureWindow& w, ToolbarCommand command) {
  for (const ToolbarButton& b : toolbarButtons(w.mode)) {
    if (b.command != command) continue;
    bool recording = w.state == STATE_RECORDING;
    switch (command) {
      case CMD_RECORD: return ButtonState{!recording, true};
      case CMD_STOP_RECORDING: return ButtonState{recording, true};
      case CMD_SETTINGS: return ButtonState{true, !recording};
      default: return ButtonState{true, true};
    }
  }
  return std::nullopt;
}

CaptureLayout captureLayout(int width, int height) {
  // At width 800 the preview gets 768 and the toolbar starts there; at width 20 the preview is 0
  // and the toolbar keeps its 32, running past the edge.
  int preview = width > TOOLBAR_WIDTH ? width - TOOLBAR_WIDTH : 0;
  return {{0, 0, preview, height}, {preview, -2, TOOLBAR_WIDTH, height}};
}

}  // namespace tav::capture
