// The capture toolbar's pictures: one strip of five 24 × 24 images
// (resources/toolbar.png, drawn by resources/draw-toolbar.py; the Windows
// flavour ships the same strip as resources/toolbar.bmp).
#pragma once
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/handle.h"

namespace tav::platform {

enum ToolbarImage : int {
  TOOLBAR_RECORD = 0,
  TOOLBAR_STOP = 1,
  TOOLBAR_PHOTO = 2,
  TOOLBAR_SETTINGS = 3,
  TOOLBAR_CLOSE = 4,
  TOOLBAR_IMAGE_COUNT = 5,
};
inline constexpr int TOOLBAR_IMAGE_SIZE = 24;

using PixbufHandle = Handle<GdkPixbuf, g_object_unref>;

// The whole strip, 120 × 24 with an alpha channel; null if it cannot be read.
PixbufHandle toolbarStrip();
// One picture of the strip (its own copy of the pixels), or null for a
// number outside 0 … 4.
PixbufHandle toolbarImage(int image);

}  // namespace tav::platform
