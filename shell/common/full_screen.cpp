#include "shell/common/full_screen.h"

namespace tav::shell {

namespace {
// Normal reports after which a window that never reached the restore size
// (a window manager that adjusted it) counts as settled anyway.
constexpr int kSettlingLimit = 4;
}  // namespace

void enterFullScreen(FullScreen& fs, const FullScreenWindow& window, bool keepPlacement) {
  if (fs.fullScreen) return;
  // Set first, so that the size reports the change causes leave the
  // restore placement alone.
  fs.fullScreen = true;
  fs.settling = false;
  if (!keepPlacement) window.coverMonitor(window.context);
  window.makeFullScreen(window.context);
}

void leaveFullScreen(FullScreen& fs, const FullScreenWindow& window) {
  if (!fs.fullScreen) return;
  window.restore(window.context, fs.restore);
  fs.settling = true;
  fs.settlingReports = 0;
  // Cleared last, so the reports of the restore itself do not overwrite
  // the placement being restored.
  fs.fullScreen = false;
}

void toggleFullScreen(FullScreen& fs, const FullScreenWindow& window) {
  if (fs.fullScreen)
    leaveFullScreen(fs, window);
  else
    enterFullScreen(fs, window, false);
}

void windowSized(FullScreen& fs, const FullScreenWindow& window, SizeKind kind,
                 const Placement& outer) {
  if (fs.fullScreen) return;
  switch (kind) {
    case SizeKind::Maximized:
      // On the way back from full screen a window that was maximized
      // before reports that state until the window manager has undone it:
      // that is no new maximize.
      if (fs.settling && ++fs.settlingReports < kSettlingLimit) return;
      fs.settling = false;
      // The maximize button turns the window into full screen; the
      // placement from before it stays the one to return to.
      enterFullScreen(fs, window, true);
      return;
    case SizeKind::Normal:
      if (fs.settling) {
        bool arrived = outer.width == fs.restore.width && outer.height == fs.restore.height;
        if (!arrived && ++fs.settlingReports < kSettlingLimit) return;
        fs.settling = false;
      }
      fs.restore = outer;
      return;
    case SizeKind::Minimized:
    case SizeKind::FullScreen:
      // A minimized window's rectangle is no placement to come back to.
      return;
  }
}

}  // namespace tav::shell
