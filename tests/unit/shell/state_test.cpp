/*
 * Checks two small state machines of the main window: one picks the statement sent to the page on
 * load, activation and closing, the other handles full screen and the way back. Both keep their
 * state in a plain struct that the tests own and pass to free functions. The full-screen functions
 * act on the window through a table of callbacks, which a recording window fills in, so no real
 * window is needed. The sizes a window system would report are fed in by hand, and their order
 * matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/common/full_screen.h"
#include "shell/common/lifecycle.h"
#include "shell/common/statements.h"

namespace tav::shell {
namespace {

// Walks one Lifecycle through all steps, so each row starts from the state the row above left
// behind.
TEST(Lifecycle, Transitions) {
  struct Step {
    // An empty statement means that nothing is sent. Loading again while paused sends
    // ON_NATIVE_READY and not ON_RESUME, since the new page has never seen a pause. Closing is
    // final for activation events: later ones send nothing and leave the state alone.
    const char* event;  // "load", "on", "off", "close"
    std::u16string_view statement;
    LifecycleState after;
  };
  const Step steps[] = {
      {"off", {}, LifecycleState::NotLoaded},  // before the page: nothing
      {"on", {}, LifecycleState::NotLoaded},
      {"load", ON_NATIVE_READY, LifecycleState::Running},
      {"on", {}, LifecycleState::Running},
      {"off", ON_PAUSE, LifecycleState::Paused},
      {"off", {}, LifecycleState::Paused},  // a second deactivation sends nothing
      {"on", ON_RESUME, LifecycleState::Running},
      {"off", ON_PAUSE, LifecycleState::Paused},
      {"load", ON_NATIVE_READY, LifecycleState::Running},
      {"off", ON_PAUSE, LifecycleState::Paused},
      {"close", ON_DESTROY, LifecycleState::Closing},  // also while paused
      {"on", {}, LifecycleState::Closing},
      {"off", {}, LifecycleState::Closing},
  };
  Lifecycle life;
  int i = 0;
  for (const Step& s : steps) {
    // Rows repeat the same events, so the index, counted from 0, tells which one failed.
    SCOPED_TRACE(i++);
    std::string e = s.event;
    std::u16string_view got = e == "load"    ? documentCompleted(life)
                              : e == "close" ? windowClosing(life)
                                             : windowActivated(life, e == "on");
    EXPECT_EQ(got, s.statement);
    EXPECT_EQ(life.state, s.after);
  }
}

// These strings are run as script in the page, so a changed character would not show up at compile
// time; spelling them out again catches it.
TEST(Statements, ExactTexts) {
  EXPECT_EQ(ON_NATIVE_READY, u"tavrine.require('tavrine/channel').onNativeReady.fire();");
  EXPECT_EQ(ON_PAUSE, u"tavrine.require('tavrine/channel').onPause.fire();");
  EXPECT_EQ(ON_RESUME, u"tavrine.require('tavrine/channel').onResume.fire();");
  EXPECT_EQ(ON_DESTROY, u"tavrine.require('tavrine/channel').onDestroy.fire();");
  EXPECT_EQ(BACK_BUTTON, u"tavrine.fireDocumentEvent('backbutton');");
  EXPECT_EQ(KEY_DOWN, u"$(window).keydown();");
  EXPECT_EQ(PASTE_EVENT, u"tavrine.fireDocumentEvent('paste');");
  EXPECT_EQ(PASTE_DOCUMENT, u"paste.fireDocumentEvent('document.paste();');");
  EXPECT_EQ(PASTE_WINDOW, u"paste.fireDocumentEvent('window.paste();');");
}

// A window that records what the state machine asks of it, and reports
// sizes back the way a window system would.
struct RecordingWindow {
  std::vector<std::string> calls;
  Placement lastRestore;
  // The lambdas capture nothing and get the recorder back through the void pointer. The table
  // therefore points into this object, which must stay in place for as long as the table is used.
  FullScreenWindow ops() {
    return {this, [](void* c) { static_cast<RecordingWindow*>(c)->calls.push_back("cover"); },
            [](void* c) { static_cast<RecordingWindow*>(c)->calls.push_back("full"); },
            [](void* c, const Placement& p) {
              auto* w = static_cast<RecordingWindow*>(c);
              w->calls.push_back("restore");
              w->lastRestore = p;
            }};
  }
};

const Placement START{128, 128, 1024, 768};
const Placement SCREEN{0, 0, 1280, 1024};

TEST(FullScreen, ToggleCoversAndRestoresTheLastNormalPlacement) {
  RecordingWindow w;
  FullScreenWindow ops = w.ops();
  FullScreen screen;
  screen.restore = START;
  // A normal size seen outside full screen replaces START as the placement to go back to.
  windowSized(screen, ops, SizeKind::NORMAL, {50, 40, 800, 600});  // the user moved it
  toggleFullScreen(screen, ops);
  EXPECT_TRUE(screen.on);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"cover", "full"}));
  // Sizes seen while in full screen are not recorded.
  windowSized(screen, ops, SizeKind::NORMAL, SCREEN);
  windowSized(screen, ops, SizeKind::FULL_SCREEN, SCREEN);
  toggleFullScreen(screen, ops);
  EXPECT_FALSE(screen.on);
  EXPECT_EQ(w.lastRestore, (Placement{50, 40, 800, 600}));
  EXPECT_EQ(w.calls.back(), "restore");
}

TEST(FullScreen, EnterAndLeaveAreIdempotent) {
  RecordingWindow w;
  FullScreenWindow ops = w.ops();
  FullScreen screen;
  // Leaving while not in full screen must not call restore, which would move a window that is
  // already in place.
  leaveFullScreen(screen, ops);
  EXPECT_TRUE(w.calls.empty());
  enterFullScreen(screen, ops, false);
  // The flag differs from the first call, yet full screen is already on, so no further calls are
  // made.
  enterFullScreen(screen, ops, true);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"cover", "full"}));
}

TEST(FullScreen, MaximizeEntersKeepingThePlacementFromBefore) {
  RecordingWindow w;
  FullScreenWindow ops = w.ops();
  FullScreen screen;
  screen.restore = START;
  windowSized(screen, ops, SizeKind::NORMAL, {100, 60, 700, 500});
  // The maximized rectangle starts full screen but is not stored, so the way back leads to the 700
  // by 500 window and not to the maximized one.
  windowSized(screen, ops, SizeKind::MAXIMIZED, {0, 0, 1280, 1000});
  EXPECT_TRUE(screen.on);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"full"}));  // no cover: placement kept
  toggleFullScreen(screen, ops);
  EXPECT_EQ(w.lastRestore, (Placement{100, 60, 700, 500}));
}

TEST(FullScreen, TheMaximizeBeingUndoneOnTheWayBackIsNoNewMaximize) {
  RecordingWindow w;
  FullScreenWindow ops = w.ops();
  FullScreen screen;
  windowSized(screen, ops, SizeKind::NORMAL, {100, 60, 700, 500});
  windowSized(screen, ops, SizeKind::MAXIMIZED, {0, 0, 1280, 1000});  // into full screen
  // Leaving sets settling, which lasts until the restored placement is reported. While it is set,
  // a MAXIMIZED report must not enter full screen again, or F11 would seem to do nothing.
  toggleFullScreen(screen, ops);                                      // F11: back
  // The window manager drops full screen first and the maximize after.
  windowSized(screen, ops, SizeKind::MAXIMIZED, {0, 0, 1280, 1000});
  EXPECT_FALSE(screen.on);
  // This report equals the stored placement, which ends the settling.
  windowSized(screen, ops, SizeKind::NORMAL, {100, 60, 700, 500});
  EXPECT_FALSE(screen.settling);
  // Once back, the maximize button works again.
  windowSized(screen, ops, SizeKind::MAXIMIZED, {0, 0, 1280, 1000});
  EXPECT_TRUE(screen.on);
}

TEST(FullScreen, SizesOnTheWayBackAreNotPlacements) {
  RecordingWindow w;
  FullScreenWindow ops = w.ops();
  FullScreen screen;
  screen.restore = START;
  enterFullScreen(screen, ops, false);
  leaveFullScreen(screen, ops);
  // The window system still reports the full-screen size once or twice
  // after the state has changed back.
  windowSized(screen, ops, SizeKind::NORMAL, SCREEN);
  EXPECT_EQ(screen.restore, START);
  windowSized(screen, ops, SizeKind::NORMAL, START);
  EXPECT_FALSE(screen.settling);
  // With the settling over, a different size counts as the user's own again and is recorded.
  windowSized(screen, ops, SizeKind::NORMAL, {10, 10, 600, 400});
  EXPECT_EQ(screen.restore, (Placement{10, 10, 600, 400}));
}

TEST(FullScreen, SettlesEvenWhenTheRestoreSizeIsNeverReported) {
  RecordingWindow w;
  FullScreenWindow ops = w.ops();
  FullScreen screen;
  screen.restore = START;
  enterFullScreen(screen, ops, false);
  leaveFullScreen(screen, ops);
  const Placement adjusted{128, 128, 1020, 760};  // a window manager's own idea
  // None of these reports equals START, so waiting for an exact match would never end. Within
  // eight reports the wait must be given up and the adjusted placement recorded.
  for (int i = 0; i < 8; ++i) windowSized(screen, ops, SizeKind::NORMAL, adjusted);
  EXPECT_FALSE(screen.settling);
  EXPECT_EQ(screen.restore, adjusted);
}

TEST(FullScreen, MinimizedRectangleIsNeverRecorded) {
  RecordingWindow w;
  FullScreenWindow ops = w.ops();
  FullScreen screen;
  screen.restore = START;
  // A minimized window may report a small rectangle far off the screen; restoring to it later
  // would leave the window out of reach.
  windowSized(screen, ops, SizeKind::MINIMIZED, {-32000, -32000, 160, 28});
  EXPECT_EQ(screen.restore, START);
  EXPECT_FALSE(screen.on);
}

}  // namespace
}  // namespace tav::shell
