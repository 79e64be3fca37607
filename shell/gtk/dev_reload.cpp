/*
 * Reloads the web view once a folder tree has stopped changing. A directory monitor covers only
 * its own folder, so watchFolder walks the tree and adds one monitor per folder, and onChanged
 * calls it again for folders that appear later. Each change that onChanged accepts restarts a
 * single timer, and onQuiet reloads when that timer runs out. All of this shares g_watch, so
 * devReloadStart must set the view and root before the first event.
 */
#include "shell/gtk/dev_reload.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/handle.h"

namespace tav::gtkshell {

namespace {

// Quiet time that ends a burst of changes.
constexpr guint QUIET_MS = 150;

struct Watch {
  // Borrowed, not owned: devReloadStop clears it, and onQuiet skips the reload when it is null.
  WebKitWebView* view = nullptr;
  std::vector<platform::Handle<GFileMonitor, g_object_unref>> monitors;
  guint timer = 0;
  int changes = 0;
  std::string lastChanged;
  std::string root;
};
Watch g_watch;

void watchFolder(GFile* folder);

gboolean onQuiet(gpointer) {
  // Returning G_SOURCE_REMOVE destroys this source, so its id is forgotten first; otherwise the
  // next change would remove a source that is gone.
  g_watch.timer = 0;
  std::string more;
  // The last changed file is named and the others counted: 3 changes print the name and "(and 2
  // more changes)".
  if (g_watch.changes > 1) more = " (and " + std::to_string(g_watch.changes - 1) + " more changes)";
  std::fprintf(stderr, "tavrine: %s changed%s; reloading\n", g_watch.lastChanged.c_str(),
               more.c_str());
  g_watch.changes = 0;
  if (g_watch.view) webkit_web_view_reload(g_watch.view);
  return G_SOURCE_REMOVE;
}

void onChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer) {
  switch (event) {
    case G_FILE_MONITOR_EVENT_CHANGED:
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED:
    case G_FILE_MONITOR_EVENT_RENAMED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
    case G_FILE_MONITOR_EVENT_MOVED: break;
    default: return;
  }
  // A rename reports the old name in file and the new one in other; the new one is what exists
  // now.
  GFile* named = event == G_FILE_MONITOR_EVENT_RENAMED && other ? other : file;
  // A folder made (or moved in) is watched as well.
  if ((event == G_FILE_MONITOR_EVENT_CREATED || event == G_FILE_MONITOR_EVENT_MOVED_IN ||
       event == G_FILE_MONITOR_EVENT_RENAMED) &&
      g_file_query_file_type(named, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr) ==
          G_FILE_TYPE_DIRECTORY)
    watchFolder(named);
  platform::Handle<char, g_free> path(g_file_get_path(named));
  std::string name = path ? path.get() : "a file";
  if (name.rfind(g_watch.root, 0) == 0) name = "www" + name.substr(g_watch.root.size());
  g_watch.lastChanged = name;
  ++g_watch.changes;
  // The wait starts over with each change: events at 0, 100 and 200 ms give one reload at about
  // 350 ms.
  if (g_watch.timer) g_source_remove(g_watch.timer);
  g_watch.timer = g_timeout_add(QUIET_MS, onQuiet, nullptr);
}

void watchFolder(GFile* folder) {
  GError* raw = nullptr;
  platform::Handle<GFileMonitor, g_object_unref> monitor(
      g_file_monitor_directory(folder, G_FILE_MONITOR_WATCH_MOVES, nullptr, &raw));
  platform::Handle<GError, g_error_free> error(raw);
  if (!monitor) {
    platform::Handle<char, g_free> path(g_file_get_path(folder));
    std::fprintf(stderr, "tavrine: cannot watch %s for changes: %s\n", path ? path.get() : "?",
                 error ? error->message : "");
    return;
  }
  g_signal_connect(monitor.get(), "changed", G_CALLBACK(onChanged), nullptr);
  // The monitor must be kept, since releasing its last reference ends the watching. It is in place
  // before the listing below, so a folder made meanwhile is still reported.
  g_watch.monitors.push_back(std::move(monitor));
  platform::Handle<GFileEnumerator, g_object_unref> children(g_file_enumerate_children(
      folder, G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
      G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr));
  if (!children) return;
  while (GFileInfo* info = g_file_enumerator_next_file(children.get(), nullptr, nullptr)) {
    platform::Handle<GFileInfo, g_object_unref> owned(info);
    // The type was queried without following symbolic links, so a link back to a parent cannot
    // make the recursion endless.
    if (g_file_info_get_file_type(info) != G_FILE_TYPE_DIRECTORY) continue;
    platform::Handle<GFile, g_object_unref> child(
        g_file_get_child(folder, g_file_info_get_name(info)));
    watchFolder(child.get());
  }
}

}  // namespace

void devReloadStart(WebKitWebView* view, const std::string& wwwFolder) {
  g_watch.view = view;
  g_watch.root = wwwFolder;
  platform::Handle<GFile, g_object_unref> root(g_file_new_for_path(wwwFolder.c_str()));
  watchFolder(root.get());
}

void devReloadStop() {
  if (g_watch.timer) g_source_remove(g_watch.timer);
  g_watch.timer = 0;
  g_watch.monitors.clear();
  g_watch.view = nullptr;
}

}  // namespace tav::gtkshell
