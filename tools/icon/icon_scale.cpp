// tavrine-icon SOURCE SIZE OUTPUT.png: draws SOURCE (a PNG, or an SVG when
// the image loaders read it) as a square PNG of SIZE pixels, keeping its
// proportions and centring a picture that is not square.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/handle.h"

namespace {

using Pixbuf = tav::platform::Handle<GdkPixbuf, g_object_unref>;
using Error = tav::platform::Handle<GError, g_error_free>;

int fail(const char* what, const char* file, const GError* error) {
  std::fprintf(stderr, "tavrine-icon: %s %s: %s\n", what, file, error ? error->message : "");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("Usage: tavrine-icon SOURCE SIZE OUTPUT.png\n", stderr);
    return 2;
  }
  char* end = nullptr;
  long size = std::strtol(argv[2], &end, 10);
  if (*end || size < 1 || size > 4096) {
    std::fprintf(stderr, "tavrine-icon: bad size %s\n", argv[2]);
    return 2;
  }
  int side = static_cast<int>(size);
  GError* raw = nullptr;
  Pixbuf picture(gdk_pixbuf_new_from_file_at_scale(argv[1], side, side, TRUE, &raw));
  Error error(raw);
  if (!picture) return fail("cannot read", argv[1], error.get());
  Pixbuf square(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, side, side));
  if (!square) return fail("no memory for", argv[3], nullptr);
  gdk_pixbuf_fill(square.get(), 0);
  int w = gdk_pixbuf_get_width(picture.get());
  int h = gdk_pixbuf_get_height(picture.get());
  int x = (side - w) / 2;
  int y = (side - h) / 2;
  gdk_pixbuf_composite(picture.get(), square.get(), x, y, w, h, x, y, 1.0, 1.0, GDK_INTERP_BILINEAR,
                       255);
  raw = nullptr;
  if (!gdk_pixbuf_save(square.get(), argv[3], "png", &raw, nullptr)) {
    Error saveError(raw);
    return fail("cannot write", argv[3], saveError.get());
  }
  return 0;
}
