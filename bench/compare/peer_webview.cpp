// The same page in a program built on webview/webview (its WebKitGTK 4.1
// backend), for the side-by-side comparison (compare_bench.py): it binds
// `echo`, which gives back its argument, and copies the page's console to
// standard error like the other two programs.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <exception>
#include <string>

#include "webview/webview.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s page.html\n", argv[0]);
    return 2;
  }
  try {
    webview::webview w(false, nullptr);
    w.set_title("compare");
    w.set_size(1024, 768, WEBVIEW_HINT_NONE);  // the host's client area
    auto* view = static_cast<WebKitWebView*>(w.browser_controller().value());
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view),
                                                                TRUE);
    // The request is the JSON array of the arguments; the answer is JSON.
    w.bind("echo", [](const std::string& args) { return args.substr(1, args.size() - 2); });
    g_autoptr(GFile) page = g_file_new_for_commandline_arg(argv[1]);
    g_autofree char* uri = g_file_get_uri(page);
    w.navigate(uri);
    w.run();
  } catch (const std::exception& e) {  // webview::exception among them
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
