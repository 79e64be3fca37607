// Dialogs and the beep, through the GTK module (platform/linux/modules.h).
#include <unistd.h>

#include "platform/beep.h"
#include "platform/dialog.h"
#include "platform/linux/modules.h"

namespace tav::platform {

std::optional<int> runModalDialog(const DialogTemplate& dialog, void* owner) {
  const modules::Ui* ui = modules::ui();
  return ui ? ui->runModalDialog(dialog, owner) : std::nullopt;
}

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
