// Full screen on and off, and the placement the window returns to.
//
// The shell reports every size change of its main window through
// windowSized; the state machine records the last normal placement and
// turns a maximize into full screen. What is done to the window itself is
// the shell's, through the table of window operations.
#pragma once
#include "shell/common/placement.h"

namespace tav::shell {

struct FullScreenWindow {
  void* context;
  // Places the window over the whole monitor it is on.
  void (*coverMonitor)(void* context);
  // Takes the frame away and fills the monitor.
  void (*makeFullScreen)(void* context);
  // Back to a normal framed window at the given placement.
  void (*restore)(void* context, const Placement& placement);
};

// How the window reports itself after a change.
enum class SizeKind { NORMAL, MAXIMIZED, MINIMIZED, FULL_SCREEN };

struct FullScreen {
  bool on = false;    // the window fills its monitor without a frame
  Placement restore;  // the last normal placement
  // Set while the window is on its way back from full screen: the window
  // system reports the change in several steps, and the sizes seen on the
  // way are not placements the user chose.
  bool settling = false;
  int settlingReports = 0;
};

void enterFullScreen(FullScreen& state, const FullScreenWindow& window, bool keepPlacement);
void leaveFullScreen(FullScreen& state, const FullScreenWindow& window);
// F11: leave when on, else enter without keeping the placement.
void toggleFullScreen(FullScreen& state, const FullScreenWindow& window);
// A size change of the main window; `outer` is its placement now.
void windowSized(FullScreen& state, const FullScreenWindow& window, SizeKind kind,
                 const Placement& outer);

}  // namespace tav::shell
