/*
 * Checks the capture window's logic on plain values. A CaptureWindow holding a state and a mode
 * goes into a transition function, which updates it in place and returns the steps to carry out;
 * the tests compare both the steps and the state left behind. The toolbar tests then check which
 * buttons a mode has, how the state shows them, and how the client area is divided.
 */
#include <gtest/gtest.h>

#include <vector>

#include "services/capture/capture_window.h"

namespace tav::capture {
namespace {

using Steps = std::vector<CaptureStep>;
// Copied into a vector so that comparison covers length and order: a missing, extra or swapped
// step fails.
Steps steps(const StepList& list) { return Steps(list.begin(), list.end()); }

TEST(CaptureWindowStates, Commands) {
  struct {
    CaptureWindow before;
    ToolbarCommand command;
    // Empty for an ignored command, whose state after is then the state before.
    Steps want;
    WindowState after;
  } cases[] = {
      {{STATE_PHOTO_PREVIEW, MODE_PHOTO},
       CMD_TAKE_PHOTO,
       {STEP_REQUEST_PHOTO},
       STATE_PHOTO_PREVIEW},
      {{STATE_PHOTO_PREVIEW, MODE_PHOTO},
       CMD_SETTINGS,
       {STEP_STOP_PIPELINE, STEP_SHOW_SETTINGS},
       STATE_SETTINGS},
      {{STATE_PHOTO_PREVIEW, MODE_PHOTO},
       CMD_CLOSE,
       {STEP_STOP_PIPELINE, STEP_DESTROY_WINDOW},
       STATE_CLOSED},
      {{STATE_VIDEO_PREVIEW, MODE_VIDEO},
       CMD_RECORD,
       {STEP_STOP_PIPELINE, STEP_UPDATE_TOOLBAR, STEP_START_RECORDING},
       STATE_RECORDING},
      {{STATE_VIDEO_PREVIEW, MODE_VIDEO},
       CMD_SETTINGS,
       {STEP_STOP_PIPELINE, STEP_SHOW_SETTINGS},
       STATE_SETTINGS},
      {{STATE_VIDEO_PREVIEW, MODE_VIDEO},
       CMD_CLOSE,
       {STEP_STOP_PIPELINE, STEP_DESTROY_WINDOW},
       STATE_CLOSED},
      // The file is corrected only when the recording is stopped, not closed.
      {{STATE_RECORDING, MODE_VIDEO},
       CMD_STOP_RECORDING,
       {STEP_STOP_PIPELINE, STEP_FIX_MOVIE_DURATION, STEP_UPDATE_TOOLBAR, STEP_START_VIDEO_PREVIEW},
       STATE_VIDEO_PREVIEW},
      {{STATE_RECORDING, MODE_VIDEO},
       CMD_CLOSE,
       {STEP_STOP_PIPELINE, STEP_DESTROY_WINDOW},
       STATE_CLOSED},
      // Commands the state does not offer do nothing: the preview area's
      // right button while recording, buttons of the other mode, anything
      // while the dialog is up or the window is closed.
      {{STATE_RECORDING, MODE_VIDEO}, CMD_SETTINGS, {}, STATE_RECORDING},
      {{STATE_RECORDING, MODE_VIDEO}, CMD_RECORD, {}, STATE_RECORDING},
      {{STATE_VIDEO_PREVIEW, MODE_VIDEO}, CMD_STOP_RECORDING, {}, STATE_VIDEO_PREVIEW},
      {{STATE_VIDEO_PREVIEW, MODE_VIDEO}, CMD_TAKE_PHOTO, {}, STATE_VIDEO_PREVIEW},
      {{STATE_PHOTO_PREVIEW, MODE_PHOTO}, CMD_RECORD, {}, STATE_PHOTO_PREVIEW},
      {{STATE_SETTINGS, MODE_VIDEO}, CMD_CLOSE, {}, STATE_SETTINGS},
      {{STATE_CLOSED, MODE_PHOTO}, CMD_CLOSE, {}, STATE_CLOSED},
  };
  for (const auto& c : cases) {
    // The transition changes its argument, so it gets a copy; the messages and the mode check
    // still need the original.
    CaptureWindow w = c.before;
    EXPECT_EQ(steps(runCommand(w, c.command)), c.want) << c.before.state << " " << c.command;
    EXPECT_EQ(w.state, c.after) << c.before.state << " " << c.command;
    // The mode outlives each command, so the right preview can resume after the settings dialog.
    EXPECT_EQ(w.mode, c.before.mode);
  }
}

// One window lives through the whole test, so the order matters: each call starts from the state
// the previous one left.
TEST(CaptureWindowStates, RequestsDialogAndDestruction) {
  CaptureWindow w;
  // The extra parentheses keep the macro from splitting the two steps at their comma.
  EXPECT_EQ(steps(requestCapture(w, MODE_VIDEO)),
            (Steps{STEP_OPEN_WINDOW, STEP_START_VIDEO_PREVIEW}));
  EXPECT_EQ(w.state, STATE_VIDEO_PREVIEW);
  EXPECT_EQ(w.mode, MODE_VIDEO);
  // A second request while the window is open opens nothing more.
  EXPECT_EQ(steps(requestCapture(w, MODE_PHOTO)), Steps{});
  EXPECT_EQ(w.mode, MODE_VIDEO);

  EXPECT_EQ(steps(settingsDialogEnded(w)), Steps{});  // no dialog up
  runCommand(w, CMD_SETTINGS);
  // The preview to restart follows from the kept mode: MODE_VIDEO gives the video one.
  EXPECT_EQ(steps(settingsDialogEnded(w)), Steps{STEP_START_VIDEO_PREVIEW});
  EXPECT_EQ(w.state, STATE_VIDEO_PREVIEW);

  // Destroyed with the main window while recording: stop, then answer.
  runCommand(w, CMD_RECORD);
  EXPECT_EQ(steps(windowDestroyed(w)), (Steps{STEP_STOP_PIPELINE, STEP_SEND_RESULT}));
  EXPECT_EQ(w.state, STATE_CLOSED);

  // A destroyed window can be requested again, and this time the new mode is taken.
  EXPECT_EQ(steps(requestCapture(w, MODE_PHOTO)),
            (Steps{STEP_OPEN_WINDOW, STEP_START_PHOTO_PREVIEW}));
  runCommand(w, CMD_SETTINGS);
  EXPECT_EQ(steps(windowDestroyed(w)), Steps{STEP_SEND_RESULT});  // already stopped
  requestCapture(w, MODE_PHOTO);
  // Closing returns no STEP_SEND_RESULT; the answer comes from the destruction that follows, even
  // though the state is already STATE_CLOSED.
  runCommand(w, CMD_CLOSE);
  EXPECT_EQ(steps(windowDestroyed(w)), Steps{STEP_SEND_RESULT});
}

TEST(CaptureToolbar, ButtonsByModeAndState) {
  auto commands = [](CaptureMode mode) {
    std::vector<std::pair<int, ToolbarCommand>> out;
    for (const ToolbarButton& b : toolbarButtons(mode)) out.emplace_back(b.image, b.command);
    return out;
  };
  EXPECT_EQ(commands(MODE_PHOTO), (std::vector<std::pair<int, ToolbarCommand>>{
                                      {2, CMD_TAKE_PHOTO}, {3, CMD_SETTINGS}, {4, CMD_CLOSE}}));
  EXPECT_EQ(commands(MODE_VIDEO),
            (std::vector<std::pair<int, ToolbarCommand>>{
                {0, CMD_RECORD}, {1, CMD_STOP_RECORDING}, {3, CMD_SETTINGS}, {4, CMD_CLOSE}}));
  // The stop button alone starts hidden, matching its state in the preview below.
  for (const ToolbarButton& b : toolbarButtons(MODE_VIDEO))
    EXPECT_EQ(b.hiddenAtFirst, b.command == CMD_STOP_RECORDING);

  // Visible first, then enabled: a hidden button still counts as enabled.
  const ButtonState shown{true, true}, hidden{false, true}, disabled{true, false};
  CaptureWindow preview{STATE_VIDEO_PREVIEW, MODE_VIDEO};
  CaptureWindow recording{STATE_RECORDING, MODE_VIDEO};
  EXPECT_EQ(buttonState(preview, CMD_RECORD), shown);
  EXPECT_EQ(buttonState(preview, CMD_STOP_RECORDING), hidden);
  EXPECT_EQ(buttonState(preview, CMD_SETTINGS), shown);
  EXPECT_EQ(buttonState(recording, CMD_RECORD), hidden);
  EXPECT_EQ(buttonState(recording, CMD_STOP_RECORDING), shown);
  EXPECT_EQ(buttonState(recording, CMD_SETTINGS), disabled);
  EXPECT_EQ(buttonState(recording, CMD_CLOSE), shown);
  // No value means the mode has no such button, unlike one that is merely hidden.
  EXPECT_EQ(buttonState(preview, CMD_TAKE_PHOTO), std::nullopt);
  EXPECT_EQ(buttonState(CaptureWindow{STATE_PHOTO_PREVIEW, MODE_PHOTO}, CMD_RECORD), std::nullopt);
}

TEST(CaptureToolbar, LayoutKeepsTheToolbarAtTheRightEdge) {
  struct {
    int W, H;
    // Position, then size. The toolbar is 32 wide and the preview gets the rest: 1024 - 32 = 992.
    // Below a width of 32 both stop at zero, so width 0 puts the toolbar at 0, not -32.
    Rect preview, toolbar;
  } cases[] = {
      {1024, 768, {0, 0, 992, 768}, {992, -2, 32, 768}},
      {33, 10, {0, 0, 1, 10}, {1, -2, 32, 10}},
      {32, 10, {0, 0, 0, 10}, {0, -2, 32, 10}},
      {0, 0, {0, 0, 0, 0}, {0, -2, 32, 0}},
  };
  for (const auto& c : cases) {
    CaptureLayout l = captureLayout(c.W, c.H);
    EXPECT_EQ(l.preview, c.preview) << c.W;
    EXPECT_EQ(l.toolbar, c.toolbar) << c.W;
  }
}

}  // namespace
}  // namespace tav::capture
