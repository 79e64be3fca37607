// A bare GTK 3 window with a WebKitWebView, the engine's own floor for the
// side-by-side comparison (compare_bench.py) and for the host's start-up
// (bench/startup/startup_bench.py): it loads the page given as its
// argument (a path or a URI), prints "loaded" once the load has finished,
// copies the page's console to standard output, and answers every message
// the page posts to window.webkit.messageHandlers.bench by evaluating
// benchAnswer(<message>) in the page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

constexpr int WIDTH = 1024, HEIGHT = 768;  // the host's client area

void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer view) {
  g_autofree char* json = jsc_value_to_json(webkit_javascript_result_get_js_value(message), 0);
  std::string script = std::string("benchAnswer(") + (json ? json : "null") + ");";
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::puts("loaded");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 30;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s page.html\n", argv[0]);
    return 2;
  }
  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(onMessage), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  webkit_settings_set_enable_write_console_messages_to_stdout(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), TRUE);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), WIDTH, HEIGHT);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  g_autoptr(GFile) page = g_file_new_for_commandline_arg(argv[1]);
  g_autofree char* uri = g_file_get_uri(page);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
