/*
 * Takes GDK's default display as the sign that GTK is ready, keeping no flag.
 */
#include "platform/linux/gtk/gtk_session.h"

#include <gtk/gtk.h>

namespace tav::platform {

bool gtkDisplayOpen() { return gdk_display_get_default() != nullptr; }

bool ensureGtk() {
  if (gtkDisplayOpen()) return true;
  return gtk_init_check(nullptr, nullptr) && gtkDisplayOpen();
}

}  // namespace tav::platform
