// The main window: placement, lifecycle events, keys and full screen.
#pragma once

// The toolkits' own struct names, declared so this header needs neither.
// NOLINTBEGIN(bugprone-reserved-identifier)
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
// NOLINTEND(bugprone-reserved-identifier)

#include "shell/common/manifest.h"

namespace tav::gtkshell {

GtkWindow* mainWindowCreate(const char* title, bool devtools, const shell::WindowSizes& sizes);
// The window's icons (decoding them takes a millisecond or two, which the
// host spends once the page has begun to load).
void mainWindowSetIcons();
GtkWindow* mainWindow();
// Development mode: F5 and Ctrl+R load the page again.
void mainWindowAllowReload();
void mainWindowAttachView(WebKitWebView* view);
// A document has completed in the view.
void mainWindowDocumentCompleted();
// The window is being closed: onDestroy runs in the page, then it goes.
void mainWindowClose();

bool mainWindowIsFullScreen();
void mainWindowEnterFullScreen(bool keepPlacement);
void mainWindowLeaveFullScreen();

}  // namespace tav::gtkshell
