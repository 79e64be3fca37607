/*
 * Runs the application's single top-level window and turns GTK signals into calls on the shared
 * shell logic. That logic decides on size, keys and life cycle; the answers are carried out here
 * as statements for the page or as GTK window operations. Everything works on g_window, so
 * mainWindowCreate must come before mainWindowAttachView. Closing goes through mainWindowClose,
 * which lets the page finish before destroying the window; onDestroy then clears the pointers and
 * ends the main loop.
 */
#include "shell/gtk/main_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/linux/resources/resources.h"
#include "platform/main_loop.h"
#include "services/device/platform_service.h"
#include "shell/common/full_screen.h"
#include "shell/common/keys.h"
#include "shell/common/lifecycle.h"
#include "shell/common/placement.h"
#include "shell/common/prerequisites.h"
#include "shell/gtk/page_script.h"

namespace tav::gtkshell {

namespace {

// How long closing waits for the page's onDestroy handlers.
constexpr int DESTROY_WAIT_MS = 5000;

struct MainWindow {
  GtkWindow* window = nullptr;
  // Null until mainWindowAttachView and again after onDestroy; key presses are passed on unhandled
  // while it is null.
  WebKitWebView* view = nullptr;
  bool devtools = false;
  bool reloadKeys = false;
  // Set once by mainWindowClose and never reset, so a second close request during the wait for the
  // page returns at once.
  bool closing = false;
  // The flags from the last window-state-event, kept because configure events carry no state and
  // sizeKind needs it for them too.
  GdkWindowState state = GdkWindowState(0);
  shell::Lifecycle life;
  shell::FullScreen fullScreen;
  shell::KeyDeduplicator keys;
};
MainWindow g_window;

shell::Placement currentPlacement() {
  shell::Placement p;
  gtk_window_get_position(g_window.window, &p.x, &p.y);
  gtk_window_get_size(g_window.window, &p.width, &p.height);
  return p;
}

// The window operations the full-screen state machine drives. The window
// manager's full screen covers the monitor by itself.
void coverMonitor(void*) {}
void makeFullScreen(void*) { gtk_window_fullscreen(g_window.window); }
// Full screen and maximized are left first, because a window manager sizes such windows itself and
// the resize and move are meant for the normal window.
void restorePlacement(void*, const shell::Placement& p) {
  gtk_window_unfullscreen(g_window.window);
  gtk_window_unmaximize(g_window.window);
  gtk_window_resize(g_window.window, p.width, p.height);
  gtk_window_move(g_window.window, p.x, p.y);
}
const shell::FullScreenWindow WINDOW_OPS = {nullptr, coverMonitor, makeFullScreen,
                                            restorePlacement};

// Several flags can be set at once, so the order decides: a maximized window that is then
// minimized carries both and counts as MINIMIZED.
shell::SizeKind sizeKind() {
  if (g_window.state & GDK_WINDOW_STATE_FULLSCREEN) return shell::SizeKind::FULL_SCREEN;
  if (g_window.state & GDK_WINDOW_STATE_ICONIFIED) return shell::SizeKind::MINIMIZED;
  if (g_window.state & GDK_WINDOW_STATE_MAXIMIZED) return shell::SizeKind::MAXIMIZED;
  return shell::SizeKind::NORMAL;
}

void reportSize() {
  // Size events before the window is realized are dropped, as there is no window on the screen yet
  // whose placement could be recorded.
  if (!gtk_widget_get_realized(GTK_WIDGET(g_window.window))) return;
  shell::windowSized(g_window.fullScreen, WINDOW_OPS, sizeKind(), currentPlacement());
}

gboolean onConfigure(GtkWidget*, GdkEventConfigure*, gpointer) {
  reportSize();
  // FALSE lets GTK's own handler run, which lays out the window's contents for the new size.
  return FALSE;
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer) {
  // Stored before reportSize, which reads it through sizeKind; the other way round the old state
  // would be reported.
  g_window.state = event->new_window_state;
  reportSize();
  return FALSE;
}

void onActiveChanged(GObject*, GParamSpec*, gpointer) {
  bool active = gtk_window_is_active(g_window.window);
  // An empty statement means this change of activation has nothing to tell the page.
  std::u16string_view statement = shell::windowActivated(g_window.life, active);
  if (!statement.empty()) postStatement(std::u16string(statement));
}

// C counts only with the Control key held (the copy chord), so that typing
// the letter in a text field fires no paste events.
shell::Key keyOf(guint keyval, guint modifiers) {
  switch (keyval) {
    case GDK_KEY_c:
    case GDK_KEY_C: return modifiers & GDK_CONTROL_MASK ? shell::Key::C : shell::Key::OTHER;
    case GDK_KEY_BackSpace: return shell::Key::BACKSPACE;
    case GDK_KEY_Escape: return shell::Key::ESCAPE;
    case GDK_KEY_F11: return shell::Key::F11;
    default: return shell::Key::OTHER;
  }
}

// Sees keys before the focused widget does: TRUE ends the event here, FALSE lets GTK pass it on to
// the page. The order is duplicates, reload keys, shared routing, then the inspector key.
gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer) {
  // A key the page did not consume comes back here after the page: it
  // was handled on its first arrival.
  shell::KeyStamp stamp{event->time, event->hardware_keycode,
                        event->state & gtk_accelerator_get_default_mod_mask()};
  if (!shell::firstArrival(g_window.keys, stamp)) return FALSE;
  if (!g_window.view) return FALSE;
  // Taken before the routing, so the page never sees the reload keys when they are allowed. R
  // needs Control; F5 works with or without modifiers.
  if (g_window.reloadKeys &&
      (event->keyval == GDK_KEY_F5 || ((event->keyval == GDK_KEY_r || event->keyval == GDK_KEY_R) &&
                                       (event->state & GDK_CONTROL_MASK)))) {
    webkit_web_view_reload(g_window.view);
    return TRUE;
  }
  shell::KeyRouting r = shell::routeKeyDown(keyOf(event->keyval, event->state), backButtonEnabled(),
                                            g_window.fullScreen.on);
  // The page's statements are run before the full-screen change that the same key may ask for.
  for (std::size_t i = 0; i < r.statementCount; ++i) runStatement(r.statements[i]);
  if (r.fullScreen == shell::FullScreenAction::ENTER)
    shell::enterFullScreen(g_window.fullScreen, WINDOW_OPS, false);
  else if (r.fullScreen == shell::FullScreenAction::LEAVE)
    shell::leaveFullScreen(g_window.fullScreen, WINDOW_OPS);
  // keyOf gives OTHER for F12, so the routing above has already run for it; TRUE then overrides
  // its passOn.
  if (g_window.devtools && event->keyval == GDK_KEY_F12) {
    webkit_web_inspector_show(webkit_web_view_get_inspector(g_window.view));
    return TRUE;
  }
  return r.passOn ? FALSE : TRUE;
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer) {
  mainWindowClose();
  return TRUE;  // mainWindowClose destroys the window itself
}

void onDestroy(GtkWidget*, gpointer) {
  // Cleared first, so that the public functions that test the window for null do nothing from here
  // on.
  g_window.window = nullptr;
  g_window.view = nullptr;
  // Also ends the waits nested in the loop (a transfer in progress).
  platform::mainLoopQuit();
  gtk_main_quit();
}

void setIcon(GtkWindow* window) {
  platform::ensureResources();
  GList* icons = nullptr;
  for (const char* path :
       {"/org/tavrine/icons/tavrine-256.png", "/org/tavrine/icons/tavrine-48.png"})
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(path, nullptr))
      icons = g_list_append(icons, icon);
  // GTK takes its own references to the icons, so the list and the references held here are
  // released below. An icon that fails to load is left out.
  if (icons) gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

// The monitor the window will open on, and its work area, as the
// desktop and task bar the placement arithmetic works with.
shell::Placement initialPlacement(const shell::WindowSizes& sizes) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Some displays name no primary monitor, so the first one is used. With no monitor at all, the
  // requested window size stands in for the screen.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle geometry{0, 0, sizes.width, sizes.height};
  GdkRectangle work = geometry;
  if (monitor) {
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
  }
  shell::Rect desktop{0, 0, geometry.width, geometry.height};
  // The placement works from a monitor at 0,0 with edges rather than sizes. For a 1920x1080
  // monitor at x 1920 whose work area starts 27 down and is 1053 high, this gives 0, 27, 1920,
  // 1080.
  shell::Rect workArea{work.x - geometry.x, work.y - geometry.y, work.x - geometry.x + work.width,
                       work.y - geometry.y + work.height};
  shell::Placement p = shell::placeMainWindow(shell::taskBarFromWorkArea(desktop, workArea),
                                              desktop, sizes.width, sizes.height);
  // Back to coordinates of the whole display: an x of 300 on that monitor becomes 2220.
  p.x += geometry.x;
  p.y += geometry.y;
  return p;
}

}  // namespace

GtkWindow* mainWindowCreate(const char* title, bool devtools, const shell::WindowSizes& sizes) {
  g_window.devtools = devtools;
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_window.window = window;
  gtk_window_set_title(window, title);
  shell::Placement p = initialPlacement(sizes);
  gtk_window_set_default_size(window, p.width, p.height);
  gtk_window_move(window, p.x, p.y);
  // Gives full screen a placement to return to even if no size has been reported yet.
  g_window.fullScreen.restore = p;
  GdkGeometry hints{};
  hints.min_width = sizes.minWidth;
  hints.min_height = sizes.minHeight;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  g_signal_connect(window, "configure-event", G_CALLBACK(onConfigure), nullptr);
  g_signal_connect(window, "window-state-event", G_CALLBACK(onWindowState), nullptr);
  g_signal_connect(window, "notify::is-active", G_CALLBACK(onActiveChanged), nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), nullptr);
  return window;
}

void mainWindowSetIcons() {
  if (g_window.window) setIcon(g_window.window);
}

GtkWindow* mainWindow() { return g_window.window; }

void mainWindowAllowReload() { g_window.reloadKeys = true; }

// Call once, after mainWindowCreate: a GTK window holds a single child, here the overlay. The
// containers own the widgets; g_window only borrows the view.
void mainWindowAttachView(WebKitWebView* view) {
  g_window.view = view;
  // The view sits in an overlay so that the capture window can cover it.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(g_window.window), overlay);
}

void mainWindowDocumentCompleted() {
  std::u16string_view statement = shell::documentCompleted(g_window.life);
  // The page script learns that the document is ready before the completion statement is posted.
  pageScriptDocumentReady();
  postStatement(std::u16string(statement));
}

void mainWindowClose() {
  if (g_window.closing || !g_window.window) return;
  g_window.closing = true;
  // The window and view must still exist here, since the page runs its closing statement in them;
  // the wait is limited to DESTROY_WAIT_MS.
  runStatementAndWait(shell::windowClosing(g_window.life), DESTROY_WAIT_MS);
  pageScriptDetach();
  // Tested again because the window may have been destroyed during the wait, in which case
  // onDestroy has set it to null.
  if (g_window.window) gtk_widget_destroy(GTK_WIDGET(g_window.window));
}

bool mainWindowIsFullScreen() { return g_window.fullScreen.on; }

void mainWindowEnterFullScreen(bool keepPlacement) {
  if (g_window.window) shell::enterFullScreen(g_window.fullScreen, WINDOW_OPS, keepPlacement);
}

void mainWindowLeaveFullScreen() {
  if (g_window.window) shell::leaveFullScreen(g_window.fullScreen, WINDOW_OPS);
}

}  // namespace tav::gtkshell
