#include "shell/common/placement.h"

#include <algorithm>

namespace tav::shell {

Placement placeMainWindow(const Rect& t, const Rect& d, int w, int h) {
  int width = d.right - d.left, height = d.bottom - d.top;
  int barWidth = t.right - t.left, barHeight = t.bottom - t.top;
  int addX = 0, addY = 0;
  if (t.top < 0 && t.left < 0 && t.bottom < t.right) {  // along the top edge
    addY = barHeight;
    height -= barHeight;
    barWidth = 0;
  } else if (t.top < 0 && t.left < 0 && t.bottom > t.right) {  // along the left edge
    addX = barWidth;
    width -= barWidth;
    barHeight = 0;
  } else if (t.left > 0) {  // along the right edge
    width -= barWidth;
    barHeight = 0;
  } else if (t.top > 0 && t.left <= 0) {  // along the bottom edge
    height -= barHeight;
    barWidth = 0;
  }
  // Any other rectangle (none at all included) leaves the desktop whole
  // and is subtracted in both directions below; for the all-zero "no bar"
  // that subtracts nothing.
  Placement p;
  p.width = std::min(w, width);
  p.height = std::min(h, height);
  p.x = addX + (d.right - barWidth - p.width) / 2;
  p.y = addY + (d.bottom - barHeight - p.height) / 2;
  return p;
}

Rect taskBarFromWorkArea(const Rect& m, const Rect& a) {
  int top = a.top - m.top, bottom = m.bottom - a.bottom;
  int left = a.left - m.left, right = m.right - a.right;
  int widest = std::max({top, bottom, left, right});
  if (widest <= 0) return {};
  // Bars along the top and left edges are given the small negative
  // overhang the desktop shell gives them, so that they are told apart
  // from bottom and right bars.
  if (widest == bottom) return {m.left, a.bottom, m.right, m.bottom};
  if (widest == top) return {m.left - 2, m.top - 2, m.right + 2, a.top};
  if (widest == right) return {a.right, m.top, m.right, m.bottom};
  return {m.left - 2, m.top - 2, a.left, m.bottom + 2};
}

}  // namespace tav::shell
