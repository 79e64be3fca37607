#include "shell/common/full_screen.h"

namespace tav::shell {

namespace {
// Normal reports after which a window that never reached the restore size
// (a window manager that adjusted it) counts as settled anyway.
constexpr int SETTLING_LIMIT = 4;
}  // namespace

void enterFullScreen(FullScreen& state, const FullScreenWindow& window, bool keepPlacement) {
  if (state.on) return;
  // Set first, so that the size reports the change causes leave the
  // restore placement alone.
  state.on = true;
  state.settling = false;
  if (!keepPlacement) window.coverMonitor(window.context);
  window.makeFullScreen(window.context);
}

void leaveFullScreen(FullScreen& state, const FullScreenWindow& window) {
  if (!state.on) return;
  window.restore(window.context, state.restore);
  state.settling = true;
  state.settlingReports = 0;
  // Cleared last, so the reports of the restore itself do not overwrite
  // the placement being restored.
  state.on = false;
}

void toggleFullScreen(FullScreen& state, const FullScreenWindow& window) {
  if (state.on)
    leaveFullScreen(state, window);
  else
    enterFullScreen(state, window, false);
}

void windowSized(FullScreen& state, const FullScreenWindow& window, SizeKind kind,
                 const Placement& outer) {
  if (state.on) return;
  switch (kind) {
    case SizeKind::MAXIMIZED:
      // On the way back from full screen a window that was maximized
      // before reports that state until the window manager has undone it:
      // that is no new maximize.
      if (state.settling && ++state.settlingReports < SETTLING_LIMIT) return;
      state.settling = false;
      // The maximize button turns the window into full screen; the
      // placement from before it stays the one to return to.
      enterFullScreen(state, window, true);
      return;
    case SizeKind::NORMAL:
      if (state.settling) {
        bool arrived = outer.width == state.restore.width && outer.height == state.restore.height;
        if (!arrived && ++state.settlingReports < SETTLING_LIMIT) return;
        state.settling = false;
      }
      state.restore = outer;
      return;
    case SizeKind::MINIMIZED:
    case SizeKind::FULL_SCREEN:
      // A minimized window's rectangle is no placement to come back to.
      return;
  }
}

}  // namespace tav::shell
