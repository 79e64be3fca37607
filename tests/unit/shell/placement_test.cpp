/*
 * Checks the arithmetic that centres the main window beside a task bar and shrinks it when the
 * room is too small, and the step that derives a bar rectangle from a monitor and its work area.
 * Rect holds left, top, right and bottom, while Placement holds left, top, width and height. The
 * last test chains the two steps, so the derived bars must fit the cases the placement recognises.
 */
#include <gtest/gtest.h>

#include "shell/common/placement.h"

namespace tav::shell {
namespace {

struct PlacementCase {
  const char* name;
  Rect taskBar, desktop;
  int width, height;
  Placement expected;
};

// The top bar runs from -2 to 42 and so counts as 44 high: y = 44 + (1080 - 44 - 806) / 2 = 159.
// The tall window is cut from 1200 to the 1040 left above the bar.
const PlacementCase CASES[] = {
    {"bottom bar", {0, 1040, 1920, 1080}, {0, 0, 1920, 1080}, 1040, 806, {440, 117, 1040, 806}},
    {"top bar", {-2, -2, 1922, 42}, {0, 0, 1920, 1080}, 1040, 806, {440, 159, 1040, 806}},
    {"no bar, small desktop", {}, {0, 0, 800, 600}, 1040, 806, {0, 0, 800, 600}},
    {"left bar", {-2, -2, 62, 1082}, {0, 0, 1920, 1080}, 1040, 806, {64 + 408, 137, 1040, 806}},
    {"right bar", {1860, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1040, 806, {410, 137, 1040, 806}},
    {"bottom bar, tall window",
     {0, 1040, 1920, 1080},
     {0, 0, 1920, 1080},
     1040,
     1200,
     {440, 0, 1040, 1040}},
    {"no bar, window fits", {}, {0, 0, 1280, 1024}, 1024, 768, {128, 128, 1024, 768}},
};

TEST(PlaceMainWindow, WorkedExamples) {
  for (const PlacementCase& c : CASES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(placeMainWindow(c.taskBar, c.desktop, c.width, c.height), c.expected);
  }
}

TEST(PlaceMainWindow, UnrecognisedBarIsSubtractedBothWays) {
  // A top bar starting exactly at 0 fits none of the cases: the centring
  // subtracts both its width and its height and nothing is shrunk.
  Placement p = placeMainWindow({0, 0, 1920, 40}, {0, 0, 1920, 1080}, 1040, 806);
  // This gives x = -520 and y = 117, so the window starts left of the desktop.
  EXPECT_EQ(p, (Placement{(1920 - 1920 - 1040) / 2, (1080 - 40 - 806) / 2, 1040, 806}));
}

struct WorkAreaCase {
  const char* name;
  Rect workArea;
  Rect expected;
};

TEST(TaskBarFromWorkArea, EachEdgeMapsToItsCase) {
  const Rect monitor{0, 0, 1920, 1080};
  // Top and left bars come out reaching 2 pixels beyond the monitor, in the form the placement
  // expects. A work area equal to the monitor gives an empty Rect, meaning no bar.
  const WorkAreaCase cases[] = {
      {"whole monitor", {0, 0, 1920, 1080}, {}},
      {"bottom", {0, 0, 1920, 1040}, {0, 1040, 1920, 1080}},
      {"top", {0, 42, 1920, 1080}, {-2, -2, 1922, 42}},
      {"right", {0, 0, 1860, 1080}, {1860, 0, 1920, 1080}},
      {"left", {62, 0, 1920, 1080}, {-2, -2, 62, 1082}},
      {"top and a thinner left", {10, 42, 1920, 1080}, {-2, -2, 1922, 42}},
  };
  for (const WorkAreaCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(taskBarFromWorkArea(monitor, c.workArea), c.expected);
  }
}

TEST(TaskBarFromWorkArea, DerivedBarPlacesBesideIt) {
  const Rect monitor{0, 0, 1920, 1080};
  EXPECT_EQ(placeMainWindow(taskBarFromWorkArea(monitor, {0, 42, 1920, 1080}), monitor, 1040, 806),
            (Placement{440, 44 + (1080 - 44 - 806) / 2, 1040, 806}));
  EXPECT_EQ(placeMainWindow(taskBarFromWorkArea(monitor, {0, 0, 1920, 1040}), monitor, 1040, 806),
            (Placement{440, 117, 1040, 806}));
}

}  // namespace
}  // namespace tav::shell
