// Where the main window goes: centred on the desktop beside the task bar,
// at most the desktop's size. Pure arithmetic, shared by both shells.
#pragma once

namespace tav::shell {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A window's placement: position of its outer corner and its size.
struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The window of `width` x `height` placed against the desktop and the task
// bar (all zeros when there is none). The task bar is recognised the way
// the desktop shell reports it: bars along the top and left edges start
// at negative coordinates, bars along the right edge have a positive
// left, bars along the bottom a positive top.
Placement placeMainWindow(const Rect& taskBar, const Rect& desktop, int width, int height);

// A task-bar rectangle in the form placeMainWindow expects, derived from
// a monitor's full rectangle and its work area (the part that panels do
// not cover), both relative to the monitor's own top-left corner. The
// widest uncovered strip along one edge becomes the bar; all zeros when
// the work area is the whole monitor.
Rect taskBarFromWorkArea(const Rect& monitor, const Rect& workArea);

}  // namespace tav::shell
