// GTK for the platform's own windows. The host initialises GTK before
// any service runs; the service console does not, so the first dialog
// initialises it there, and a missing display is a failure the caller
// can report instead of an abort.
#pragma once

namespace tav::platform {
// Whether GTK has a default display to work with, initialising GTK once
// when no one has.
bool ensureGtk();
// Whether a display is open already (never opens one).
bool gtkDisplayOpen();
}  // namespace tav::platform
