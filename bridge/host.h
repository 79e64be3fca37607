// What the services need from the program that hosts them: posting and
// running statements in the page, the main window, full screen. The host
// (and the service console, which stands in for it) registers one table
// at start-up; with none registered, statements are dropped and the
// window operations do nothing.
#pragma once
#include <string>
#include <string_view>

namespace tav {

struct HostInterface {
  // Queue a statement to run after the current call, in posting order.
  // May be called from any thread.
  void (*postScript)(std::u16string statement);
  // Run a statement in the page at once (main thread only). Dropped when
  // no document has completed yet.
  void (*runScript)(std::u16string_view statement);
  // Opaque handle of the main window for owning dialogs (GtkWindow* on
  // Linux, HWND on Windows); null when there is none.
  void* (*mainWindow)();
  bool (*isFullScreen)();
  void (*enterFullScreen)(bool keepPlacement);
  void (*leaveFullScreen)();
  // postScript for a statement in UTF-8 (one carrying a whole file,
  // built in the file's own encoding so that it is never held twice), in
  // the same order as postScript's. Null: the bridge converts it and
  // uses postScript.
  void (*postScriptUtf8)(std::string statement) = nullptr;
};

void setHost(const HostInterface* host);
const HostInterface* host();

}  // namespace tav
