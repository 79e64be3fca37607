// Dialogs and the beep, through the GTK module (platform/linux/modules.h).
#include <unistd.h>

#include "platform/beep.h"
#include "platform/dialog.h"
#include "platform/linux/modules.h"

namespace tav::platform {

#define TAVRINE_UI_FORWARD(...) TAVRINE_MODULE_FORWARD(ui, __VA_ARGS__)
TAVRINE_UI_FUNCTIONS(TAVRINE_UI_FORWARD)
#undef TAVRINE_UI_FORWARD

void systemBeep() {
  // No display is open unless GTK is in the process: the console does not
  // load GTK for a beep.
  if (const modules::Ui* ui = modules::uiIfCheap(); ui && ui->displayBeep()) return;
  // Standard output may be a data channel (the service console's), so
  // the bell goes to standard error, and only to a terminal.
  if (isatty(STDERR_FILENO)) {
    ssize_t written = write(STDERR_FILENO, "\a", 1);
    (void)written;
  }
}

}  // namespace tav::platform
