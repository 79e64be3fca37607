// The dialog module's table (platform/linux/modules.h).
#include <gtk/gtk.h>

#include "platform/linux/gtk/gtk_session.h"
#include "platform/linux/modules/module_side.h"

namespace tav::platform {

namespace {

bool displayBeep() {
  if (!gtkDisplayOpen()) return false;
  GdkDisplay* display = gdk_display_get_default();
  gdk_display_beep(display);
  // The request may sit in the output buffer until flushed, and no main loop need be running here
  // to send it.
  gdk_display_flush(display);
  return true;
}

const modules::Ui TABLE{TAVRINE_UI_FUNCTIONS(TAVRINE_MODULE_FILL)};

}  // namespace

}  // namespace tav::platform

TAVRINE_MODULE_EXPORTS(tav::platform::TABLE)
