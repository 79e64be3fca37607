#include "platform/beep.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include "platform/linux/gtk_session.h"

namespace tav::platform {

void systemBeep() {
  if (gtkDisplayOpen()) {
    GdkDisplay* display = gdk_display_get_default();
    gdk_display_beep(display);
    gdk_display_flush(display);
    return;
  }
  // Standard output may be a data channel (the service console's), so
  // the bell goes to standard error, and only to a terminal.
  if (isatty(STDERR_FILENO)) {
    ssize_t written = write(STDERR_FILENO, "\a", 1);
    (void)written;
  }
}

}  // namespace tav::platform
