// The page's view: WebKit settings, the extension, and the view's events.
#pragma once
#include <string>

#include "shell/gtk/bridge_server.h"

typedef struct _WebKitWebView WebKitWebView;

namespace tav::gtkshell {

struct ViewOptions {
  std::string startUri;         // file URI of www/index.html
  std::string wwwFolder;        // canonical path of the www folder
  std::string extensionFolder;  // where the web process extension is
  BridgeEndpoint bridge;
  std::string productTitle;
  bool console = false;     // page console to standard error
  bool devtools = false;    // WebKit's inspector
  bool automation = false;  // started by WebKitWebDriver
};

WebKitWebView* webViewCreate(const ViewOptions& options);
void webViewLoadStartPage(WebKitWebView* view, const ViewOptions& options);

}  // namespace tav::gtkshell
