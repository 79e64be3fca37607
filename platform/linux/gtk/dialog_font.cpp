/*
 * Measures a font with Pango to get base units for dialog layout, and writes CSS with the same
 * pixel height, so that drawn text matches what was measured. The DialogFont that
 * measureDialogFont fills is what dialogFontCss takes. dialogOwnerRectangle depends on neither and
 * finds the rectangle a dialog is placed against.
 */
#include "platform/linux/gtk/dialog_font.h"

#include <cmath>

#include "platform/dialog.h"

namespace tav::platform {

namespace {

using FontDescription = Handle<PangoFontDescription, pango_font_description_free>;
using FontMetrics = Handle<PangoFontMetrics, pango_font_metrics_unref>;

}  // namespace

DialogFont measureDialogFont(GdkScreen* screen, const std::string& face, int pointSize) {
  double dpi = gdk_screen_get_resolution(screen);
  // GDK gives -1 when no resolution has been set.
  if (dpi <= 0) dpi = 96.0;
  DialogFont f{};
  // For example, 9 points at 96 dpi give 9 * 96 / 72 = 12 pixels.
  f.pixelHeight = mulDivRound(pointSize, static_cast<int>(std::lround(dpi)), 72);

  Object<PangoContext> context(gdk_pango_context_get_for_screen(screen));
  FontDescription desc(pango_font_description_new());
  pango_font_description_set_family(desc.get(), face.c_str());
  // An absolute size is in device units, so Pango does not scale it by the resolution a second
  // time.
  pango_font_description_set_absolute_size(desc.get(), f.pixelHeight * PANGO_SCALE);
  pango_context_set_font_description(context.get(), desc.get());

  FontMetrics metrics(pango_context_get_metrics(context.get(), desc.get(), nullptr));
  int cell = pango_font_metrics_get_ascent(metrics.get()) +
             pango_font_metrics_get_descent(metrics.get());
  f.baseY = PANGO_PIXELS_CEIL(cell);

  Object<PangoLayout> layout(pango_layout_new(context.get()));
  pango_layout_set_text(layout.get(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout.get(), &width, &height);
  f.baseX = averageCharWidth(width);
  if (f.baseX <= 0) f.baseX = 1;
  if (f.baseY <= 0) f.baseY = 1;
  return f;
}

std::string dialogFontCss(const DialogFont& font, const std::string& face) {
  return "* { font-family: \"" + face + "\"; font-size: " + std::to_string(font.pixelHeight) +
         "px; }\n"
         "button { min-height: 0; min-width: 0; padding: 0 2px; }\n";
}

GdkRectangle dialogOwnerRectangle(GtkWindow* owner, GtkWidget* dialog) {
  GdkRectangle r{0, 0, 0, 0};
  if (owner) {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(owner));
    // An owner not yet realized has no GdkWindow and falls through to the monitor.
    if (w) {
      gdk_window_get_frame_extents(w, &r);
      return r;
    }
  }
  GdkDisplay* display = gtk_widget_get_display(dialog);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // There may be no primary monitor; with no monitor at all the rectangle stays zero.
  if (!monitor && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (monitor) gdk_monitor_get_workarea(monitor, &r);
  return r;
}

}  // namespace tav::platform
