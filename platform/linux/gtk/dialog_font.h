// What the GTK dialogs share: the dialog font measured as the dialog
// manager measures it (so dialog units turn into the same pixels in every
// dialog), the style that keeps items at the sizes a layout gives, and
// the rectangle a dialog is placed against.
#pragma once
#include <gtk/gtk.h>

#include <string>

#include "platform/handle.h"

namespace tav::platform {

struct DialogFont {
  int pixelHeight;  // em size in pixels, as the point size asks at this resolution
  int baseX;
  int baseY;
};

// The font as the dialog manager would create it: the point size turned
// into a whole pixel height at the screen's resolution, then its base
// units from the average letter width and the character cell height.
DialogFont measureDialogFont(GdkScreen* screen, const std::string& face, int pointSize);

// Items keep the sizes the layout gives; the theme's padding and minimum
// sizes would otherwise grow them past those.
std::string dialogFontCss(const DialogFont& font, const std::string& face);

// The owner's window rectangle (frame included), or the work area of the
// dialog's monitor when there is no owner.
GdkRectangle dialogOwnerRectangle(GtkWindow* owner, GtkWidget* dialog);

template <typename T>
using Object = Handle<T, g_object_unref>;
using MainLoop = Handle<GMainLoop, g_main_loop_unref>;

}  // namespace tav::platform
