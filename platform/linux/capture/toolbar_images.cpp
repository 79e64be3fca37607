/*
 * Cuts single toolbar pictures out of a strip that gdk-pixbuf decodes from the program's embedded
 * resources, decoding it anew on each call.
 */
#include "platform/linux/capture/toolbar_images.h"

#include "platform/linux/resources/resources.h"

namespace tav::platform {

PixbufHandle toolbarStrip() {
  ensureResources();
  return PixbufHandle(gdk_pixbuf_new_from_resource("/org/tavrine/toolbar.png", nullptr));
}

PixbufHandle toolbarImage(int image) {
  if (image < 0 || image >= TOOLBAR_IMAGE_COUNT) return nullptr;
  PixbufHandle strip = toolbarStrip();
  // A strip under 120 × 24 gives null for every number, even one whose own square would fit.
  if (!strip || gdk_pixbuf_get_width(strip.get()) < TOOLBAR_IMAGE_SIZE * TOOLBAR_IMAGE_COUNT ||
      gdk_pixbuf_get_height(strip.get()) < TOOLBAR_IMAGE_SIZE)
    return nullptr;
  // A sub-picture shares the strip's pixels; the copy stands alone.
  PixbufHandle part(gdk_pixbuf_new_subpixbuf(strip.get(), image * TOOLBAR_IMAGE_SIZE, 0,
                                             TOOLBAR_IMAGE_SIZE, TOOLBAR_IMAGE_SIZE));
  return part ? PixbufHandle(gdk_pixbuf_copy(part.get())) : nullptr;
}

}  // namespace tav::platform
