#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/common/full_screen.h"
#include "shell/common/lifecycle.h"
#include "shell/common/statements.h"

namespace tav::shell {
namespace {

TEST(Lifecycle, Transitions) {
  struct Step {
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
    SCOPED_TRACE(i++);
    std::string e = s.event;
    std::u16string_view got = e == "load"   ? documentCompleted(life)
                              : e == "close" ? windowClosing(life)
                                             : windowActivated(life, e == "on");
    EXPECT_EQ(got, s.statement);
    EXPECT_EQ(life.state, s.after);
  }
}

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
  FullScreenWindow ops() {
    return {this,
            [](void* c) { static_cast<RecordingWindow*>(c)->calls.push_back("cover"); },
            [](void* c) { static_cast<RecordingWindow*>(c)->calls.push_back("full"); },
            [](void* c, const Placement& p) {
              auto* w = static_cast<RecordingWindow*>(c);
              w->calls.push_back("restore");
              w->lastRestore = p;
            }};
  }
};

const Placement kStart{128, 128, 1024, 768};
const Placement kScreen{0, 0, 1280, 1024};

TEST(FullScreen, ToggleCoversAndRestoresTheLastNormalPlacement) {
  RecordingWindow w;
  FullScreenWindow ops = w.ops();
  FullScreen fs;
  fs.restore = kStart;
  windowSized(fs, ops, SizeKind::Normal, {50, 40, 800, 600});  // the user moved it
  toggleFullScreen(fs, ops);
  EXPECT_TRUE(fs.fullScreen);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"cover", "full"}));
  // Sizes seen while in full screen are not recorded.
  windowSized(fs, ops, SizeKind::Normal, kScreen);
  windowSized(fs, ops, SizeKind::FullScreen, kScreen);
  toggleFullScreen(fs, ops);
  EXPECT_FALSE(fs.fullScreen);
  EXPECT_EQ(w.lastRestore, (Placement{50, 40, 800, 600}));
  EXPECT_EQ(w.calls.back(), "restore");
}

TEST(FullScreen, EnterAndLeaveAreIdempotent) {
  RecordingWindow w;
  FullScreenWindow ops = w.ops();
  FullScreen fs;
  leaveFullScreen(fs, ops);
  EXPECT_TRUE(w.calls.empty());
  enterFullScreen(fs, ops, false);
  enterFullScreen(fs, ops, true);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"cover", "full"}));
}

TEST(FullScreen, MaximizeEntersKeepingThePlacementFromBefore) {
  RecordingWindow w;
  FullScreenWindow ops = w.ops();
  FullScreen fs;
  fs.restore = kStart;
  windowSized(fs, ops, SizeKind::Normal, {100, 60, 700, 500});
  windowSized(fs, ops, SizeKind::Maximized, {0, 0, 1280, 1000});
  EXPECT_TRUE(fs.fullScreen);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"full"}));  // no cover: placement kept
  toggleFullScreen(fs, ops);
  EXPECT_EQ(w.lastRestore, (Placement{100, 60, 700, 500}));
}

TEST(FullScreen, TheMaximizeBeingUndoneOnTheWayBackIsNoNewMaximize) {
  RecordingWindow w;
  FullScreenWindow ops = w.ops();
  FullScreen fs;
  windowSized(fs, ops, SizeKind::Normal, {100, 60, 700, 500});
  windowSized(fs, ops, SizeKind::Maximized, {0, 0, 1280, 1000});  // into full screen
  toggleFullScreen(fs, ops);                                      // F11: back
  // The window manager drops full screen first and the maximize after.
  windowSized(fs, ops, SizeKind::Maximized, {0, 0, 1280, 1000});
  EXPECT_FALSE(fs.fullScreen);
  windowSized(fs, ops, SizeKind::Normal, {100, 60, 700, 500});
  EXPECT_FALSE(fs.settling);
  // Once back, the maximize button works again.
  windowSized(fs, ops, SizeKind::Maximized, {0, 0, 1280, 1000});
  EXPECT_TRUE(fs.fullScreen);
}

TEST(FullScreen, SizesOnTheWayBackAreNotPlacements) {
  RecordingWindow w;
  FullScreenWindow ops = w.ops();
  FullScreen fs;
  fs.restore = kStart;
  enterFullScreen(fs, ops, false);
  leaveFullScreen(fs, ops);
  // The window system still reports the full-screen size once or twice
  // after the state has changed back.
  windowSized(fs, ops, SizeKind::Normal, kScreen);
  EXPECT_EQ(fs.restore, kStart);
  windowSized(fs, ops, SizeKind::Normal, kStart);
  EXPECT_FALSE(fs.settling);
  windowSized(fs, ops, SizeKind::Normal, {10, 10, 600, 400});
  EXPECT_EQ(fs.restore, (Placement{10, 10, 600, 400}));
}

TEST(FullScreen, SettlesEvenWhenTheRestoreSizeIsNeverReported) {
  RecordingWindow w;
  FullScreenWindow ops = w.ops();
  FullScreen fs;
  fs.restore = kStart;
  enterFullScreen(fs, ops, false);
  leaveFullScreen(fs, ops);
  const Placement adjusted{128, 128, 1020, 760};  // a window manager's own idea
  for (int i = 0; i < 8; ++i) windowSized(fs, ops, SizeKind::Normal, adjusted);
  EXPECT_FALSE(fs.settling);
  EXPECT_EQ(fs.restore, adjusted);
}

TEST(FullScreen, MinimizedRectangleIsNeverRecorded) {
  RecordingWindow w;
  FullScreenWindow ops = w.ops();
  FullScreen fs;
  fs.restore = kStart;
  windowSized(fs, ops, SizeKind::Minimized, {-32000, -32000, 160, 28});
  EXPECT_EQ(fs.restore, kStart);
  EXPECT_FALSE(fs.fullScreen);
}

}  // namespace
}  // namespace tav::shell
